// The libFuzzer entry of one target, chosen at build time (SDS_FUZZ_TARGET is
// its index in kTargets); scripts/fuzz builds one program per target.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return sds::fuzz::kTargets[SDS_FUZZ_TARGET].run(data, size);
}
