// The dialog's builder for real: the shared checks of a build request, then CContentMaker.
#pragma once

#include "ui/package_builder.h"

namespace vk {

class CContentMakerBuilder final : public CPackageBuilder
{
public:
    [[nodiscard]] QString Validate(const PackagerValues &values) const override;
    // One CContentMaker per build, as long as the call; a cancel reaches it through `control`.
    [[nodiscard]] BuildOutcome Build(const PackagerValues &values, const QDateTime &expiry,
                                     CBuildControl &control) override;
};

} // namespace vk
