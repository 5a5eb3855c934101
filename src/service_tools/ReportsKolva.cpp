/*
 * Lists the *.mrp files of the report directory with the details of their headers, opens the
 * chosen one and turns its records into text. LoadReportsFromDirectory fills the list,
 * setReportIndex chooses an entry, and LoadReportValues opens its file and resets the record
 * position. After that setValueIndex must choose a record before RecordValue can give a value;
 * RecordValueOf takes the record number directly. Opening a report also replaces the channel names
 * in the shared TablesState, and failures are told through the context's message boxes.
 */
#include "service_tools/ReportsKolva.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/IniFiles.h"
#include "core/TablesState.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QTimer>

namespace tervo {

namespace {

const QString ClassTitle = QStringLiteral("RazaraREZ Class");
const QString IniSection = QStringLiteral("reportsMRP");
const QString IniKey = QStringLiteral("ReportDir");
// A report larger than this is not read into memory (a card holds far smaller files).
constexpr qint64 MaxReportBytes = qint64(1) << 30;
constexpr int ErrPastEndOfFile = 62;

// The hourglass pointer while an instance of this lives, when there is a screen to show it on.
class WaitPointer {
public:
    // Without a QGuiApplication, as in a console run, there is no cursor to override. The answer
    // is kept in on_ so that the destructor restores exactly when the constructor set.
    WaitPointer() : on_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (on_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitPointer() {
        if (on_)
            QGuiApplication::restoreOverrideCursor();
    }
    // Qt keeps override cursors on a stack, so a copy would restore once too often and take away
    // another holder's pointer.
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;

private:
    bool on_;
};

// Not every file system records a birth time; the metadata change time and then the last
// modification stand in for it, so the list still has a date to show.
QDateTime CreatedTime(const QFileInfo& info) {
    QDateTime t = info.birthTime();
    if (!t.isValid())
        t = info.metadataChangeTime();
    if (!t.isValid())
        t = info.lastModified();
    return t;
}

} // namespace

// The decimal point is taken once, from the default locale at construction, and is used for every
// value text afterwards; a later change of locale doesn't reach it.
clsReportsKolva::clsReportsKolva(AppContext& ctx) : ctx_(ctx) {
    const QString point = QLocale().decimalPoint();
    decimalPoint_ = point.isEmpty() ? QChar(u'.') : point.front();
    directory_ = ReadIni(ctx_, IniSection, IniKey, defaultDirectory());
}

// The directory is written only here, so a change made by setReportDirectory reaches the INI file
// when the object is destroyed. The context must outlive it.
clsReportsKolva::~clsReportsKolva() {
    SaveIni(ctx_, IniSection, IniKey, directory_);
}

QString clsReportsKolva::defaultDirectory() const {
    return ctx_.get<CoreState>().DataFolder + QStringLiteral("/reports");
}

void clsReportsKolva::classMessage(LiteralText text, const QString& data, MsgIcon icon) const {
    ctx_.ui().message(text, data, MsgButtons::Ok, icon, ClassTitle);
}

void clsReportsKolva::classMessageKey(const QString& key, MsgIcon icon) const {
    ctx_.ui().messageWithKeys(key, ctx_.text(key), QString(), ClassTitle, MsgButtons::Ok, icon);
}

// An index outside the list gives a shared empty entry instead of failing. A reference to a real
// entry holds only until the list is next filled.
const ReportFileEntry& clsReportsKolva::entry(int index) const {
    static const ReportFileEntry none;
    if (index < 0 || index >= static_cast<int>(reports_.size()))
        return none;
    return reports_[static_cast<std::size_t>(index)];
}

void clsReportsKolva::setReportIndex(int index) {
    // The max with 1 lets index 0 pass while the list is empty, so resetting the choice shows no
    // message. With three reports 0..2 are accepted; 3 shows the message and falls back to 0.
    if (index >= 0 && index < std::max<int>(1, static_cast<int>(reports_.size()))) {
        reportIndex_ = index;
        return;
    }
    classMessageKey(QStringLiteral("frm_flashMMC_040"), MsgIcon::Critical);
    reportIndex_ = 0;
}

// Same rule as setReportIndex: 0 is accepted even with no records, and a wrong index ends at 0
// after the message.
void clsReportsKolva::setValueIndex(int index) {
    if (index >= 0 && index < std::max<int>(1, RecordCount())) {
        valueIndex_ = index;
        return;
    }
    classMessageKey(QStringLiteral("frm_flashMMC_041"), MsgIcon::Critical);
    valueIndex_ = 0;
}

// A list whose one entry has size 0 counts as empty, though the entry stays in the list; two such
// entries count as 2.
int clsReportsKolva::ReportCount() const {
    if (reports_.size() == 1 && reports_.front().FileSize <= 0)
        return 0;
    return static_cast<int>(reports_.size());
}

QString clsReportsKolva::ReportDirectory() {
    if (directory_.isEmpty())
        directory_ = defaultDirectory();
    return directory_;
}

void clsReportsKolva::setReportDirectory(const QString& path) {
    directory_ = path.isEmpty() ? defaultDirectory() : path;
}

QString clsReportsKolva::RecordValue(const QString& name, const QString& type) const {
    return RecordValueOf(valueIndex_, name, type);
}

// Fails with a fixed text rather than an exception, so a caller filling cells always gets
// something to show. The record is read from the file on each call.
QString clsReportsKolva::RecordValueOf(int record, const QString& name, const QString& type) const {
    if (record < 0 || record >= RecordCount())
        return QStringLiteral("error RecordValue");
    ReportRecord r;
    QString reason;
    if (!records_.record(record, r, reason)) {
        // The file was cut short or became unreadable after it was opened. Told once, after the
        // current event: this runs while the grid paints.
        if (!readFailureTold_) {
            // Set before the message is queued, so further cells painted meanwhile don't queue
            // more. Opening another report clears it.
            readFailureTold_ = true;
            // The lambda holds the context and a copy of the reason, not this object, which may be
            // gone when the timer fires.
            AppContext* ctx = &ctx_;
            // The context's notifier as the receiver: a message still queued when the context goes
            // is dropped with it.
            QTimer::singleShot(0, &ctx_.notifier(), [ctx, reason] {
                const int code = reason == ReportPastEndText ? ErrPastEndOfFile : ErrFileAccess;
                ctx->ui().message("Error: RecordValue\r\n", QStringLiteral("%1: %2").arg(code).arg(reason),
                                  MsgButtons::Ok, MsgIcon::Critical, ClassTitle);
            });
        }
        return QStringLiteral("error RecordValue");
    }
    return RecordValueText(ctx_, r, name, type, decimalPoint_);
}

bool clsReportsKolva::LoadReportsFromDirectory() {
    const WaitPointer wait;
    // Cleared before the directory is checked, so a missing directory leaves an empty list; that
    // case still returns true.
    reports_.clear();
    const QDir dir(ReportDirectory());
    if (!dir.exists()) {
        classMessageKey(QStringLiteral("frm_flashMMC_042"), MsgIcon::Information);
        return true;
    }
    // Regular files only: opening a FIFO, a socket or a device named "*.mrp" could wait for ever.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.mrp")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        if (!info.isFile())
            continue;
        ReportFileEntry e;
        e.FileName = info.fileName();
        e.FilePath = dir.filePath(e.FileName);
        e.Created = CreatedTime(info);
        e.Modified = info.lastModified();
        e.FileSize = static_cast<double>(info.size());
        // The count comes from the file size alone, before the content has been looked at.
        e.RecordCount = RecordCountOfSize(info.size());
        ReportFileBytes bytes;
        QString readError;
        if (!ReportFileBytes::Read(e.FilePath, bytes, &readError)) {
            // A file that cannot be read is listed as damaged, with one box that gives the reason; the
            // others are still listed.
            e.Damaged = true;
            e.DamageReason = ctx_.text(QStringLiteral("frm_flashMMC_051")) + u' ' + readError;
            e.SerialNo = e.FirstTime = e.LastTime = e.FirmwareText = e.DeviceName = ErrorFileInfo;
            ctx_.ui().messageWithKeys(QStringLiteral("frm_flashMMC_051"), e.DamageReason + QStringLiteral("\n") + e.FilePath,
                                      QString(), ClassTitle, MsgButtons::Ok, MsgIcon::Critical);
            reports_.push_back(e);
            continue;
        }
        // Both kinds of short file get a box here, yet the entry is still listed with whatever the
        // header gave.
        const ReportHeaderInfo h = ReadHeaderInfo(bytes);
        if (h.damage == ReportHeaderInfo::Damage::TooShort)
            classMessageKey(QStringLiteral("frm_flashMMC_044"), MsgIcon::Information);
        else if (h.damage == ReportHeaderInfo::Damage::Short)
            classMessageKey(QStringLiteral("frm_flashMMC_043"), MsgIcon::Information);

        e.SerialNo = h.SerialText;
        e.FirstTime = h.FirstTime;
        e.LastTime = h.LastTime;
        e.FirmwareNumber = h.FirmwareNumber;
        e.FirmwareText = h.FirmwareText;
        e.DeviceName = h.DeviceName;
        // A field error marks the entry damaged without a box; the reason is then seen only in the
        // entry.
        e.Damaged = h.fieldError || h.damage != ReportHeaderInfo::Damage::None;
        // The first match wins: a Short file that also has a firmware error showed the box of 043
        // but keeps the text of 050 as its reason.
        if (h.damage == ReportHeaderInfo::Damage::TooShort)
            e.DamageReason = ctx_.text(QStringLiteral("frm_flashMMC_044"));
        else if (h.firmwareError)
            e.DamageReason = ctx_.text(QStringLiteral("frm_flashMMC_050"));
        else if (e.Damaged)
            e.DamageReason = ctx_.text(QStringLiteral("frm_flashMMC_043"));
        reports_.push_back(e);
    }
    return true;
}

bool clsReportsKolva::LoadReportValues() {
    const WaitPointer wait;
    const ReportFileEntry e = current();
    // Nothing to open, so it returns without a message.
    if (e.RecordCount <= 0)
        return false;
    // The records are read from the file as they are needed; the size limit stays as it was when the
    // whole file was read into memory.
    const qint64 size = QFileInfo(e.FilePath).size();
    if (size > MaxReportBytes) {
        classMessage("Error: LoadReportValues\r\n",
                     QStringLiteral("%1: %2")
                         .arg(ErrOutOfMemory)
                         .arg(QStringLiteral("Out of memory: the file is larger than %1 bytes").arg(MaxReportBytes)),
                     MsgIcon::Critical);
        return false;
    }
    // Opened into a local object: every failure up to the move below returns with the previous
    // report still loaded and usable.
    ReportRecords opened;
    QString reason;
    if (!opened.open(e.FilePath, e.RecordCount, e.FirmwareNumber, e.DeviceName, reason)) {
        classMessage("Error: LoadReportValues\r\n",
                     QStringLiteral("%1: %2").arg(ErrFileAccess).arg(QStringLiteral("Path/File access error: ") + reason),
                     MsgIcon::Critical);
        return false;
    }
    if (opened.count() == 0) {
        classMessage("Error: LoadReportValues\r\n",
                     QStringLiteral("%1: %2").arg(ErrPastEndOfFile).arg(QStringLiteral("Input past end of file")),
                     MsgIcon::Critical);
        return false;
    }
    // Taken before the move, because afterwards the header belongs to records_ and opened must not
    // be asked again.
    const ReportIdentity id = ReadIdentity(opened.header());
    const bool truncated = opened.truncated();
    const int expected = opened.expected();
    records_ = std::move(opened);
    readFailureTold_ = false;
    // No record is chosen yet; RecordValue gives its error text until setValueIndex is called.
    valueIndex_ = -1;
    txtName = e.DeviceName;
    txtSerial = e.SerialNo;
    txtFirmVers = e.FirmwareText;
    txtNumerID = id.NumerID;
    auto& names = ctx_.get<TablesState>().ReportXyzNames;
    // XyzCodes must hold at least as many codes as there are names. The names are shared through
    // the context, so they always belong to the report loaded last.
    for (std::size_t k = 0; k < names.size(); ++k)
        names[k] = ChannelCodeName(id.XyzCodes[k]);
    // Told after records_ is in place, since RecordCount() now gives the records that fit: 90 of
    // 100 expected shows "(90 / 100)". It is a warning only, and loading still succeeds.
    if (truncated) {
        // The records that fit are shown; the user is told that the file ends early.
        classMessage("Error: LoadReportValues\r\n",
                     QStringLiteral("%1: %2 (%3 / %4)")
                         .arg(ErrPastEndOfFile)
                         .arg(QStringLiteral("Input past end of file"))
                         .arg(RecordCount())
                         .arg(expected),
                     MsgIcon::Warning);
    }
    return true;
}

} // namespace tervo

namespace tervo {
// Up to 15 significant digits without trailing zeros, and no rounding to whole KB: 1536 bytes with
// a comma give "1,5 KB", 2048 give "2 KB". QString::number always writes a dot, hence the
// replacement.
QString ReportSizeText(double bytes, QChar decimalPoint) {
    QString text = QString::number(bytes / 1024.0, 'g', 15);
    text.replace(u'.', decimalPoint);
    return text + QStringLiteral(" KB");
}
} // namespace tervo
