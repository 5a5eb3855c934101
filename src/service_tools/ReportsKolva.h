#pragma once

#include "core/Ui.h"
#include "service_tools/ReportFile.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace tervo {

class AppContext;

// One report file of the report folder as the list shows it.
struct ReportFileEntry {
    QString FileName;
    QString FilePath;
    QDateTime Created;
    QDateTime Modified;
    double FileSize = 0;
    int RecordCount = 0;
    QString FirstTime;
    QString LastTime;
    QString SerialNo;
    int FirmwareNumber = 0;
    QString FirmwareText;
    QString DeviceName;
    // Too short to hold a header, a header field could not be read, or the file could not be read;
    // DamageReason says which, for the list and for the box when the file is opened.
    bool Damaged = false;
    QString DamageReason;
};

// The report folder and the report opened from it: lists the "*.mrp" files of the folder with a few
// header fields, decodes every record of one chosen file into memory and answers each value of the
// current record as text. The list window owns one instance while it is open; the grid window reads
// the opened report through it. The folder is kept in the INI file (section "reportsMRP").
// Messages go through the context's message boxes with the title "RazaraREZ Class".
class clsReportsKolva {
public:
    explicit clsReportsKolva(AppContext& ctx);
    ~clsReportsKolva();
    clsReportsKolva(const clsReportsKolva&) = delete;
    clsReportsKolva& operator=(const clsReportsKolva&) = delete;

    // Selects the current report or record; a number outside the list shows a box and selects 0.
    void setReportIndex(int index);
    void setValueIndex(int index);
    int ReportIndex() const { return reportIndex_; }
    int ValueIndex() const { return valueIndex_; }

    int ReportCount() const;
    int RecordCount() const { return records_.count(); }

    // The report folder; an empty text stands for the default, the folder "reports" of the data folder.
    QString ReportDirectory();
    void setReportDirectory(const QString& strDirPath);

    // Fields of the current report (empty while none is selected).
    QString ReportFileName() const { return current().FileName; }
    QString ReportFilePath() const { return current().FilePath; }
    QDateTime ReportFileCreate() const { return current().Created; }
    double ReportFileSize() const { return current().FileSize; }
    double ReportRecordsCount() const { return current().RecordCount; }
    QString ReportRecordsStart() const { return current().FirstTime; }
    QString ReportRecordsEnd() const { return current().LastTime; }
    QString ReportSerialNo() const { return current().SerialNo; }
    const ReportFileEntry& entry(int index) const;

    // Text of one value of the current record by column name and type (RecordValueText).
    QString RecordValue(const QString& strResultName, const QString& strResultType) const;
    // The same for any record, without changing the current one.
    QString RecordValueOf(int record, const QString& name, const QString& type) const;

    // Lists the report folder. False when the listing failed; a missing folder is told and lists nothing.
    bool LoadReportsFromDirectory();
    // Opens the records of the current report; they are read from the file as they are asked for.
    // False when it holds no record or none could be read; a file that ends before its last record
    // keeps the records that fit and tells so.
    bool LoadReportValues();

    QString GetBlockName(int intBlock) const { return tervo::GetBlockName(intBlock); }

    const ReportRecords& records() const { return records_; }
    // The decimal separator of the value texts.
    QChar DecimalPoint() const { return decimalPoint_; }

    // Of the report last decoded: device name, serial number, firmware text and identifier.
    QString txtName;
    QString txtSerial;
    QString txtFirmVers;
    QString txtNumerID;

private:
    const ReportFileEntry& current() const { return entry(reportIndex_); }
    QString defaultDirectory() const;
    void classMessage(LiteralText text, const QString& data, MsgIcon icon) const;
    void classMessageKey(const QString& key, MsgIcon icon) const;

    AppContext& ctx_;
    QString directory_;
    std::vector<ReportFileEntry> reports_;
    ReportRecords records_;
    int reportIndex_ = -1;
    int valueIndex_ = -1;
    QChar decimalPoint_;
    // A record of the open report could not be read, and the user was told.
    mutable bool readFailureTold_ = false;
};

} // namespace tervo

namespace tervo {
// A file size as the report list shows it: bytes / 1024 unrounded, the locale's decimal separator,
// then " KB" (1000 bytes give "0.9765625 KB").
QString ReportSizeText(double bytes, QChar decimalPoint);
} // namespace tervo
