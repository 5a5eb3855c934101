#pragma once

// The FlashEE memory of a unit as an image of 1024 pages of 4 bytes: the image kept for the whole
// run, its files, the page range of a read, the page names of a unit family, the views of one page,
// and the reads and writes of pages over the command layer. Nothing here shows a window.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>

namespace tervo {

class AppContext;

inline constexpr int FlashPageCount = 1024;
inline constexpr int FlashLastPage = FlashPageCount - 1;
inline constexpr int FlashImageSize = 4 * FlashPageCount;

// Page p holds bytes 4p to 4p + 3 (0-based), in the order the unit sends the cell's data bytes.
using FlashImageData = std::array<uint8_t, FlashImageSize>;
using PageBytes = std::array<uint8_t, 4>;

PageBytes PageOf(const FlashImageData& image, int page);
void SetPage(FlashImageData& image, int page, const PageBytes& bytes);

// The unit an image was read from: its address, slot, type code and serial as the window read them.
struct FlashImageUnit {
    int Address = -1;
    int Slot = -1;
    int TypeCode = 255;
    QString Serial;
    bool operator==(const FlashImageUnit&) const = default;
};

// What the flash-memory window keeps for the whole run: the image last read from a unit (or loaded
// from a file), the unit it was read from with the pages that came from that unit, and whether the
// last read from a unit covered its whole range. An image loaded from a file belongs to no unit.
struct FlashEEState {
    FlashImageData FlashImage = [] {
        FlashImageData d{};
        d.fill(255);
        return d;
    }();
    bool FlashReadComplete = false;
    std::optional<FlashImageUnit> ImageUnit;
    std::bitset<FlashPageCount> PagesRead;

    // Whether the image holds this unit's pages (some or all of them).
    bool BelongsTo(const FlashImageUnit& unit) const { return ImageUnit && *ImageUnit == unit; }
    // Whether every page of the image was read from this unit.
    bool WholeImageOf(const FlashImageUnit& unit) const { return BelongsTo(unit) && PagesRead.all(); }
    // Forgets the image: all bytes 255, no unit, no page read.
    void Clear() { *this = FlashEEState{}; }
};

// ---- Files ----

// A page-image file holds the 4096 image bytes in order, nothing else is required. The flash-memory
// window appends two bytes of 0 after them; readers take the first 4096 bytes and ignore the rest.
inline constexpr int FlashFileTrailer = 2;

// Writes the image to the file (replacing it), with the two trailing zero bytes when asked. False
// with the reason in error when the file cannot be written whole.
bool WriteFlashImageFile(const QString& path, const FlashImageData& image, bool withTrailer, QString* error = nullptr);
// Reads the first 4096 bytes of a page-image file. Only a regular file is read (a link is followed):
// a folder, a FIFO or a device is refused. A file shorter than a whole image is refused too (nothing,
// with the reason in error), so that a part of an image can never be written to a unit.
std::optional<FlashImageData> ReadFlashImageFile(const QString& path, QString* error = nullptr);

// ---- The page range of a read ----

struct PageRange {
    int FirstPage = 0;
    int LastPage = FlashLastPage;
};

// The range from the texts of the two range boxes: both must be numbers (rounded), else the whole
// memory; a start below 0 or an end of 1023 or more reads the whole memory; a start after the end
// reads the start page and the next one. Both ends are kept within the image.
PageRange NormalisePageRange(const QString& fromText, const QString& toText);

// ---- Page names ----

// The name of every page from the lines of a page-name file: "selector;name", the selector a page
// number, a range "start?end" whose end is written with as many digits as its start, or -1 for the
// name of every page the file does not name. Lines without ";" are skipped, later lines win, pages
// outside the image and ranges that end before they start are ignored.
std::array<QString, FlashPageCount> ParsePageNames(const QStringList& lines);

// The page-name file of the unit at the current address ("/EENamesKolva.txt" ...), to be appended
// to the program folder: by the current type code first, then by the type of the module in the slot.
QString PageNameFile(int deviceTypeCode, int slot, int moduleTypeCode);

// Reads the page names of a file; every page of a missing file gets an empty name.
std::array<QString, FlashPageCount> LoadPageNames(const QString& path);

// ---- Views of one page ----

// The value views of the page's bytes b1..b4: each byte in decimal and in binary, and the 16-, 24-
// and 32-bit numbers of its bytes, unsigned and offset to signed.
struct PageViews {
    std::array<QString, 4> decimal;
    std::array<QString, 4> binary;
    QString unsigned21, signed21;
    QString unsigned43, signed43;
    QString unsigned321, signed321;
    QString unsigned4321, signed4321;
};
PageViews DecodePage(const PageBytes& b);
// Digits in groups of three separated by blanks: -2147483648 gives "-2 147 483 648".
QString GroupedNumber(qint64 value);

// A byte box's text read as a number: hexadecimal (the leading hexadecimal digits, no sign) or
// decimal (the leading number, rounded); a text without a number reads 0.
qint64 ByteBoxNumber(const QString& text, bool hex);
// A byte box's text read as a byte: hexadecimal or decimal; a text without a number reads 0; a value
// of 256 or more (however large) gives 255. Negative values give 0.
int ByteBoxValue(const QString& text, bool hex);
// A byte box's text as the byte to write: hexadecimal digits ("&H" allowed before them) or a decimal
// number (rounded) of 0..255; nothing for any other text, so that nothing is written for it.
std::optional<uint8_t> ByteBoxByte(const QString& text, bool hex);
// The text of a byte in a byte box: two upper-case hexadecimal digits or decimal.
QString ByteBoxText(int value, bool hex);

// ---- Reads and writes over the command layer ----

// Reads pages first..last of the unit at the current address (command 17, memory type 0, quiet) into
// the image. Before each page, stopRequested (when given) may end the read; onPage is told the page
// about to be read. The first page without an answer ends the read; only answered pages go into the
// image.
struct FlashReadResult {
    bool complete = false; // every page of the range answered
    bool stopped = false;  // ended by the stop request
    int failedPage = -1;   // the page that did not answer
    int lastReadPage = -1; // the last page whose bytes went into the image; -1 none
};
[[nodiscard]] FlashReadResult FlashReadPages(AppContext& ctx, FlashImageData& image, int first, int last,
                                             const std::function<bool()>& stopRequested = {},
                                             const std::function<void(int page)>& onPage = {});

// The pages whose last read failed in the window running now (link/UnitRoute.h): the link refuses to
// write them to the window's unit, and the store after such a refusal, until a later read succeeds.
QList<int> UnreadPages(AppContext& ctx);

// Writes every page of the image to the unit at the current address (command 19, quiet). A page
// that does not answer is passed over; the fourth such page ends the write. After the last page the
// unit is told to store its settings (command 0). Before each page, stopRequested (when given) may
// end the write. When the link would refuse a page (UnreadPages), nothing is written at all.
struct FlashWriteResult {
    bool finished = false; // every page was sent and the store command followed
    bool stopped = false;
    bool aborted = false;    // refused before the first page, ended by the fourth page without an
                             // answer, or the store without one
    QList<int> failedPages;  // the pages without an answer, in order
    QList<int> unreadPages;  // the pages the link would refuse: the write was refused before the first
};
inline constexpr int FlashWriteFailuresTolerated = 3;
[[nodiscard]] FlashWriteResult FlashWriteImage(AppContext& ctx, const FlashImageData& image,
                                               const std::function<bool()>& stopRequested = {},
                                               const std::function<void(int page)>& onPage = {});

// Writes one page (command 19, no store) and reads it back; the bytes read back when they equal the
// written ones, nothing when an exchange failed or the unit holds other bytes.
[[nodiscard]] std::optional<PageBytes> WritePageVerified(AppContext& ctx, int page, const PageBytes& bytes);

// The pages as a short list for a message: "5, 17, 300".
QString PageListText(const QList<int>& pages);

} // namespace tervo
