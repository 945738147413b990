// The libFuzzer entry points around one check of fuzz_checks.h, chosen at build time.
#include "fuzz_checks.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifndef SKRIBLY_FUZZ_CHECK
#error "SKRIBLY_FUZZ_CHECK names the check this fuzzer runs"
#endif

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // One application for the whole run: making one per input would cost more than the input.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // Decoders warn about nearly every mutated picture; the warnings would bury the fuzzer's
    // own output and cost more than some inputs.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    CheckLargePictureBudgets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QString> fault =
        SKRIBLY_FUZZ_CHECK(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (fault) {
        std::fprintf(stderr, "fuzz check failed: %s\n", qPrintable(*fault));
        std::abort();
    }
    return 0;
}
