// The flash image (.bin) reader fed any file: a file it takes is a whole image whose pages decode
// and which writes back to the same bytes; and the page-name list of a unit family from any lines.
#include "FuzzSupport.h"

#include "service_tools/FlashImage.h"

#include <QFile>
#include <QStringList>

using namespace tervo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::App();
    const QString path = fuzz::ScratchDir() + QStringLiteral("/image.bin");
    fuzz::WriteFile(path, data, size);
    QString error;
    const std::optional<FlashImageData> image = ReadFlashImageFile(path, &error);
    if (image) {
        for (int page = 0; page < FlashPageCount; page += 97)
            (void)DecodePage(PageOf(*image, page));
        // What was read writes back to an image that reads the same.
        const QString copy = fuzz::ScratchDir() + QStringLiteral("/copy.bin");
        FUZZ_CHECK(WriteFlashImageFile(copy, *image, false));
        const std::optional<FlashImageData> again = ReadFlashImageFile(copy);
        FUZZ_CHECK(again.has_value() && *again == *image);
    } else {
        FUZZ_CHECK(!error.isEmpty());
    }
    const QStringList lines =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split(u'\n');
    (void)ParsePageNames(lines);
    return 0;
}
