/*
 * Moves a unit's page memory between the link, image files and the texts a user sees or types. The
 * caller owns the image: a read fills it page by page through SetPage, a write takes it apart
 * through PageOf, and the file functions carry it whole. A full write first asks UnreadPages, then
 * sends the pages in rising order and the store command last, so a write that ends early sends no
 * store. The text helpers turn box texts into page ranges or bytes, and bytes into display texts,
 * without using the link.
 */
#include "service_tools/FlashImage.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/FileWriter.h"
#include "core/RegularFile.h"
#include "core/UnitKinds.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/UnitRoute.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace tervo {

// Page 5 gives bytes 20 to 23. The checked at() throws std::out_of_range for a page outside the
// image; a negative page becomes a huge index and throws as well.
PageBytes PageOf(const FlashImageData& image, int page) {
    const auto at = static_cast<std::size_t>(4 * page);
    return {image.at(at), image.at(at + 1), image.at(at + 2), image.at(at + 3)};
}

// The image size is a multiple of four, so a page outside the image already throws on its first
// byte and no byte is changed.
void SetPage(FlashImageData& image, int page, const PageBytes& bytes) {
    const auto at = static_cast<std::size_t>(4 * page);
    for (std::size_t i = 0; i < 4; ++i)
        image.at(at + i) = bytes[i];
}

// ---- Files ----

bool WriteFlashImageFile(const QString& path, const FlashImageData& image, bool withTrailer, QString* error) {
    // Written beside the target and renamed over it once whole: a failed save leaves the old file.
    QByteArray bytes(reinterpret_cast<const char*>(image.data()), FlashImageSize);
    // With the trailer the file has 4098 bytes. ReadFlashImageFile takes only the first 4096, so
    // both forms load alike.
    if (withTrailer)
        bytes.append(FlashFileTrailer, '\0');
    FileWriter file(path);
    // The order matters: commit comes last and is reached only when opening and writing succeeded,
    // so an incomplete file never replaces the target.
    if (!file.open() || !file.writeAll(bytes) || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

std::optional<FlashImageData> ReadFlashImageFile(const QString& path, QString* error) {
    // A regular file only: a FIFO would keep the window waiting, a device (a link to /dev/zero) would
    // give an image of whatever it sends.
    QFile file;
    if (!OpenRegularFile(file, path, error))
        return std::nullopt;
    // At most one image is read, which drops a trailer or anything else behind it. A shorter
    // result means the file is too short or reading broke off; the check below refuses both.
    const QByteArray bytes = file.read(FlashImageSize);
    if (bytes.size() < FlashImageSize) {
        if (error)
            *error = QStringLiteral("%1 bytes, a page image has %2").arg(bytes.size()).arg(FlashImageSize);
        return std::nullopt;
    }
    FlashImageData image{};
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return image;
}

// ---- The page range ----

PageRange NormalisePageRange(const QString& fromText, const QString& toText) {
    bool fromOk = false;
    bool toOk = false;
    const double from = LocaleNumber(fromText, &fromOk);
    const double to = LocaleNumber(toText, &toOk);
    PageRange r;
    // The untouched result is pages 0 to 1023, so each early return here means the whole memory.
    // The finite test comes before the rounding and the casts, which need real numbers.
    if (!fromOk || !toOk || !std::isfinite(from) || !std::isfinite(to))
        return r;
    const double first = RoundHalfEven(from);
    const double last = RoundHalfEven(to);
    // Tested after rounding, so an end of 1022.5 becomes 1022 and still counts as a range. An end
    // of 1023 drops the start too: "10" to "1023" reads from page 0.
    if (first < 0 || last >= FlashLastPage)
        return r;
    // The minimum is taken as a double, before the cast, because a huge start would not fit an
    // int. A start of 2000 with an end of 5 becomes page 1023.
    r.FirstPage = static_cast<int>(std::min<double>(first, FlashLastPage));
    r.LastPage = static_cast<int>(last);
    // A start of 10 with an end of 5 reads pages 10 and 11. A start of 1023 would give 1024 here,
    // which the limit below brings back to 1023.
    if (r.FirstPage > r.LastPage)
        r.LastPage = r.FirstPage + 1;
    // A start on the last page with a smaller end would name a page past the image.
    r.LastPage = std::min(r.LastPage, FlashLastPage);
    return r;
}

// ---- Page names ----

namespace {

// A page number as the files write it: leading zeros allowed, blanks ignored, no number reads 0.
int SelectorNumber(const QString& text) {
    double v = 0;
    try {
        v = LeadingNumber(text);
    } catch (const OverflowError&) {
        return -2; // more digits than a number holds: no page
    }
    // The bound keeps the cast within an int. The answer for an unusable number is -2 and not -1,
    // because ParsePageNames takes -1 as the selector of the default name.
    return std::isfinite(v) && std::abs(v) < 1e9 ? static_cast<int>(std::trunc(v)) : -2;
}

bool IsPage(int page) {
    return page >= 0 && page <= FlashLastPage;
}

} // namespace

// Collects the names line by line and fills the gaps only at the end, so the "-1" line may stand
// anywhere in the file. A page named with an empty text gets the default name too.
std::array<QString, FlashPageCount> ParsePageNames(const QStringList& lines) {
    std::array<QString, FlashPageCount> names;
    QString defaultName;
    for (const QString& line : lines) {
        const qsizetype semicolon = line.indexOf(u';');
        if (semicolon < 0)
            continue;
        const QString selector = line.left(semicolon);
        const QString name = line.mid(semicolon + 1).trimmed();
        const qsizetype question = selector.indexOf(u'?');
        if (question >= 0) {
            const QString startText = selector.left(question);
            const int start = SelectorNumber(startText);
            // The end is cut from the right with the length of the start: "0010?0020" gives 10 and
            // 20. With unequal lengths digits are lost: "5?12" reads the end as 2, and the line is
            // skipped as a range that ends before it starts.
            const int end = SelectorNumber(selector.right(startText.size()));
            if (end < start)
                continue;
            // The limits keep the loop inside the array: "1000?2000" names pages 1000 to 1023.
            for (int p = std::max(start, 0); p <= std::min(end, FlashLastPage); ++p)
                names.at(static_cast<std::size_t>(p)) = name;
            continue;
        }
        const int page = SelectorNumber(selector);
        if (page == -1) {
            defaultName = name;
        } else if (IsPage(page)) {
            names.at(static_cast<std::size_t>(page)) = name;
        }
    }
    for (QString& n : names)
        if (n.isEmpty())
            n = defaultName;
    return names;
}

// The order of the tests decides. A type code in the first switch wins whatever the slot holds;
// after that a slot outside 1 to 3 gets the general file, and only then does the module type
// count. Codes 40 to 42 stand in both switches and must name the same files in each.
QString PageNameFile(int type, int slot, int moduleType) {
    switch (type) {
    case 27:
        return QStringLiteral("/EENamesMiniKolva.txt");
    case 144:
        return QStringLiteral("/EENamesPaDrel.txt");
    case 152:
        return QStringLiteral("/EENamesVyrnElch.txt");
    case 40:
        return QStringLiteral("/EENamesDrupa.txt");
    case 41:
        return QStringLiteral("/EENamesFOLKA_IR.txt");
    case 42:
        return QStringLiteral("/EENamesFOLKA_Elch.txt");
    default:
        break;
    }
    if (slot < 1 || slot > 3)
        return QStringLiteral("/EENamesKolva.txt");
    if (IsInfraredModule(moduleType))
        return QStringLiteral("/EENamesVyrnIR.txt");
    switch (moduleType) {
    case 32:
        return QStringLiteral("/EENamesVyrnElch.txt");
    case 48:
        return QStringLiteral("/EENamesVyrnTemp.txt");
    case 104:
    case 105:
        return QStringLiteral("/EENamesVyrnUI.txt");
    case 112:
        return QStringLiteral("/EENamesVyrnMulti.txt");
    case 40:
        return QStringLiteral("/EENamesDrupa.txt");
    case 41:
        return QStringLiteral("/EENamesFOLKA_IR.txt");
    case 42:
        return QStringLiteral("/EENamesFOLKA_Elch.txt");
    case 43:
    case 46:
        return QStringLiteral("/EENamesFOLKA_O2.txt");
    default:
        return QStringLiteral("/EENamesUnknown.txt");
    }
}

std::array<QString, FlashPageCount> LoadPageNames(const QString& path) {
    constexpr qint64 MaxNamesBytes = 1024 * 1024;
    const FileContents file = ReadRegularFile(path, MaxNamesBytes);
    // The empty array holds one empty text per page, so callers can index it without asking
    // whether the file was there.
    if (!file.ok())
        return {};
    QStringList lines;
    QTextStream in(file.data);
    while (!in.atEnd())
        lines << in.readLine();
    return ParsePageNames(lines);
}

// ---- Views ----

QString GroupedNumber(qint64 value) {
    const QString digits = QString::number(value < 0 ? -value : value);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u' ';
        out += digits.at(i);
    }
    return value < 0 ? u'-' + out : out;
}

// The first byte is the lowest: bytes 1, 2, 0, 0 give 2 * 256 + 1 = 513. The signed views subtract
// half the range and are not two's complement, so bytes 0, 128 read 32768 unsigned and 0 signed,
// and bytes 0, 0 read -32768.
PageViews DecodePage(const PageBytes& b) {
    PageViews v;
    for (std::size_t i = 0; i < 4; ++i) {
        v.decimal[i] = QString::number(b[i]);
        v.binary[i] = ByteToBinaryText(b[i]);
    }
    const qint64 u21 = b[1] * 256 + b[0];
    const qint64 u43 = b[3] * 256 + b[2];
    const qint64 u321 = b[2] * 65536 + u21;
    // The top byte is widened before the multiplication, since 255 * 16777216 does not fit a
    // 32-bit int.
    const qint64 u4321 = qint64(b[3]) * 16777216 + u321;
    v.unsigned21 = QString::number(u21);
    v.signed21 = QString::number(u21 - 32768);
    v.unsigned43 = QString::number(u43);
    v.signed43 = QString::number(u43 - 32768);
    v.unsigned321 = GroupedNumber(u321);
    v.signed321 = GroupedNumber(u321 - 8388608);
    v.unsigned4321 = GroupedNumber(u4321);
    v.signed4321 = GroupedNumber(u4321 - 2147483648LL);
    return v;
}

qint64 ByteBoxNumber(const QString& text, bool hex) {
    const QString t = text.trimmed();
    constexpr qint64 Limit = 1 << 20; // far above a byte; keeps the reading from overflowing
    if (hex) {
        // The leading hexadecimal digits, read without a sign and without a limit of 16 bits.
        qint64 value = 0;
        for (const QChar c : t) {
            const int d = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
            if (d < 0)
                break;
            // Capping at each step, not after the loop, keeps the product small however many
            // digits follow. "1G" stops at the G and gives 1.
            value = std::min<qint64>(value * 16 + d, Limit);
        }
        return value;
    }
    const double d = LeadingNumber(t);
    // The clamp comes before the cast, because a double beyond the range of the integer type has
    // no defined conversion.
    return std::isfinite(d) ? static_cast<qint64>(std::clamp(RoundHalfEven(d), double(-Limit), double(Limit))) : 0;
}

// The lenient reading: "300" gives 255 and "-5" gives 0. ByteBoxByte refuses such texts instead,
// so use that one for bytes that go to a unit.
int ByteBoxValue(const QString& text, bool hex) {
    return static_cast<int>(std::clamp<qint64>(ByteBoxNumber(text, hex), 0, 255));
}

std::optional<uint8_t> ByteBoxByte(const QString& text, bool hex) {
    QString t = text.trimmed();
    if (hex) {
        if (t.startsWith(QStringLiteral("&H"), Qt::CaseInsensitive))
            t = t.mid(2);
        bool ok = false;
        const uint value = t.toUInt(&ok, 16);
        // The length counts as well as the value: "0FF" is refused although it is 255.
        if (!ok || t.isEmpty() || t.size() > 2 || value > 255)
            return std::nullopt;
        return static_cast<uint8_t>(value);
    }
    bool ok = false;
    const double d = LocaleNumber(t, &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    const double rounded = RoundHalfEven(d);
    // The range is tested after rounding half to even: 254.5 becomes 254 and is taken, 255.5
    // becomes 256 and is refused.
    if (rounded < 0 || rounded > 255)
        return std::nullopt;
    return static_cast<uint8_t>(rounded);
}

// Expects a value of 0 to 255; the hexadecimal form keeps only the low eight bits.
QString ByteBoxText(int value, bool hex) {
    return hex ? FormatHexByte(static_cast<quint8>(value)) : QString::number(value);
}

// ---- Reads and writes ----

namespace {

// The cell number goes low byte first, then the four data bytes in image order: cell 300 is sent
// as 44, 1.
FrameData CellFrame(int cell, const PageBytes& data = {0, 0, 0, 0}) {
    return {static_cast<uint8_t>(cell & 0xFF), static_cast<uint8_t>(cell >> 8), data[0], data[1], data[2], data[3]};
}

Answer ReadPage(AppContext& ctx, int page) {
    return SendFrame(ctx, UnitAddress(ctx), CommandCode::ReadCell, CellReadFrame(page));
}

} // namespace

// Pages go straight into the caller's image, so a read that ends early leaves it mixed. If page 15
// of 10 to 20 gives no answer, pages 10 to 14 are new, the rest is as before, failedPage is 15 and
// lastReadPage 14. A start after the end reads nothing and still reports complete, so the range
// should come in order.
FlashReadResult FlashReadPages(AppContext& ctx, FlashImageData& image, int first, int last,
                               const std::function<bool()>& stopRequested,
                               const std::function<void(int)>& onPage) {
    FlashReadResult r;
    first = std::clamp(first, 0, FlashLastPage);
    last = std::clamp(last, 0, FlashLastPage);
    for (int page = first; page <= last; ++page) {
        // Asked only between two exchanges, so a stop never cuts a page in half.
        if (stopRequested && stopRequested()) {
            r.stopped = true;
            return r;
        }
        if (onPage)
            onPage(page);
        const Answer answer = ReadPage(ctx, page);
        if (!answer.ok) {
            r.failedPage = page;
            return r;
        }
        SetPage(image, page, answer.cell());
        r.lastReadPage = page;
    }
    r.complete = true;
    return r;
}

QList<int> UnreadPages(AppContext& ctx) {
    QList<int> pages;
    pages.reserve(FlashPageCount);
    for (int page = 0; page <= FlashLastPage; ++page)
        pages << page;
    return UnreadCellsAmong(ctx, pages);
}

FlashWriteResult FlashWriteImage(AppContext& ctx, const FlashImageData& image,
                                 const std::function<bool()>& stopRequested,
                                 const std::function<void(int)>& onPage) {
    FlashWriteResult r;
    // The link refuses a page whose read failed in this window, and then the store: such a write would
    // stop half-way with the pages before it changed and nothing kept. It is refused before the first.
    r.unreadPages = UnreadPages(ctx);
    if (!r.unreadPages.isEmpty()) {
        r.aborted = true;
        return r;
    }
    for (int page = 0; page <= FlashLastPage; ++page) {
        // A stop leaves the pages already sent in the unit, without the store command.
        if (stopRequested && stopRequested()) {
            r.stopped = true;
            return r;
        }
        if (onPage)
            onPage(page);
        if (!SendFrame(ctx, UnitAddress(ctx), CommandCode::WriteCell, CellFrame(page, PageOf(image, page)))
                 .ok) {
            r.failedPages << page;
            // Three failures are passed over and the fourth ends the write before the store. A
            // finished result can therefore still list up to three failed pages, and callers must
            // look at failedPages too.
            if (r.failedPages.size() > FlashWriteFailuresTolerated) {
                r.aborted = true;
                return r;
            }
        }
    }
    // Without an answer to the store the unit may not keep the image: that is no finished write.
    r.finished = SendStoreSettings(ctx);
    r.aborted = !r.finished;
    return r;
}

// An empty result does not mean the unit is unchanged: the write may have taken effect before the
// read-back failed or differed.
std::optional<PageBytes> WritePageVerified(AppContext& ctx, int page, const PageBytes& bytes) {
    if (page < 0 || page > FlashLastPage)
        return std::nullopt;
    if (!WriteCellData(ctx, page, bytes[0], bytes[1], bytes[2], bytes[3]).ok)
        return std::nullopt;
    const CellRead read = ReadCell(ctx, page);
    if (!read.ok)
        return std::nullopt;
    const PageBytes back = read.d;
    if (back != bytes)
        return std::nullopt;
    return back;
}

QString PageListText(const QList<int>& pages) {
    QStringList texts;
    for (const int p : pages)
        texts << QString::number(p);
    return texts.join(QStringLiteral(", "));
}

} // namespace tervo
