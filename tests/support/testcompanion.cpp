// A stand-in companion library: SDS_TEST_COMPANION=yes|no|throw chooses what its functions do.
#include <QCoreApplication>
#include <stdexcept>

namespace {
int mode()
{
    const QByteArray m = qgetenv("SDS_TEST_COMPANION");
    if (m == "throw")
        throw std::runtime_error("the companion failed");
    return m == "yes" ? 1 : 0;
}
} // namespace

extern "C" __attribute__((visibility("default"))) int ShowOrgTypeSelect(QCoreApplication*, int) { return mode() ? 2 : -1; }
extern "C" __attribute__((visibility("default"))) bool ShowNoSoftForm() { return mode() == 1; }
extern "C" __attribute__((visibility("default"))) bool ShowCwLedgerLink(QCoreApplication*, int) { return mode() == 1; }
