// Builds one package with a chosen number of threads, for the memory and speed figures of
// bench/pack_bench.sh: pack_threads SOURCE OUTPUT NAME THREADS. Exit status 0 when built.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "packager/content_maker.h"

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: pack_threads SOURCE OUTPUT NAME THREADS\n");
        return 2;
    }
    vk::BuildRequest request;
    request.SourceFolder = argv[1];
    request.OutputFolder = argv[2];
    request.ArchiveName = argv[3];
    request.ViewerPassword = "viewer";
    vk::CContentMaker maker;
    maker.SetThreads(static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
    if (!maker.Make(request)) {
        std::fprintf(stderr, "%s\n", maker.FailureReason().c_str());
        return 1;
    }
    return 0;
}
