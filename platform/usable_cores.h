// How many processors this process may run on.
#pragma once

namespace vk::platform {

// The processors in the process's affinity mask (sched_getaffinity), which a container, taskset
// or cgroup cpuset may make fewer than the machine has; at least 1.
[[nodiscard]] unsigned UsableCores() noexcept;

} // namespace vk::platform
