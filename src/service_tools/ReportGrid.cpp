#include "service_tools/ReportGrid.h"

#include "core/AppContext.h"

#include <QSaveFile>

#include <algorithm>
#include <array>

namespace tervo {

namespace {

constexpr int LinesPerTick = 4096;
constexpr qsizetype WriteChunkBytes = 256 * 1024;

QString Part(const QStringList& parts, int i) {
    return i < parts.size() ? parts[i] : QString();
}

void AddField(QString& line, QStringView text, const QString& separator) {
    line += u'"';
    if (text.contains(u'"')) {
        for (const QChar c : text) {
            if (c == u'"')
                line += u'"';
            line += c;
        }
    } else {
        line += text;
    }
    line += u'"';
    line += separator;
}

// The blank-separated words of a cell as SplitCell gives them for a value cell: the first few, and
// how many there are in all (an empty cell counts as one empty word, as the split of an empty text).
struct CellWords {
    static constexpr int Kept = 5;
    std::array<QStringView, Kept> words{};
    int count = 0;

    QStringView operator[](int i) const { return i < Kept ? words[static_cast<std::size_t>(i)] : QStringView(); }
};

CellWords WordsOf(const QString& cell) {
    CellWords out;
    const QStringView text = QStringView(cell).trimmed();
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && text[end] != u' ')
            ++end;
        if (out.count < CellWords::Kept)
            out.words[static_cast<std::size_t>(out.count)] = text.sliced(at, end - at);
        ++out.count;
        at = end;
        while (at < text.size() && text[at] == u' ')
            ++at;
    }
    if (out.count == 0)
        out.count = 1;
    return out;
}

QStringList SplitCell(const QString& cell, ExportKind kind) {
    return TrimQK(cell).split(kind == ExportKind::Relay ? u';' : u' ');
}

// The fields a cell gives on a row's line: the parts SplitCell would give, found without building them.
void AddRowFields(QString& line, const QString& cell, ExportKind kind, int gridColumn, const QString& separator) {
    switch (kind) {
    case ExportKind::Output:
        if (cell == QLatin1String("---")) {
            AddField(line, cell, separator);
            AddField(line, cell, separator);
        } else {
            const CellWords words = WordsOf(cell);
            AddField(line, words[1], separator);
            AddField(line, words[3], separator);
        }
        return;
    case ExportKind::Relay: {
        // The second ";"-separated part of the trimmed text ("On" of "AnaOut U2; On" with its blank).
        const QString text = TrimQK(cell);
        const qsizetype from = text.indexOf(u';') + 1;
        if (from == 0) {
            AddField(line, QStringView(), separator);
            return;
        }
        const qsizetype next = text.indexOf(u';', from);
        AddField(line, QStringView(text).sliced(from, (next < 0 ? text.size() : next) - from), separator);
        return;
    }
    case ExportKind::Plain:
        if (gridColumn > 1) {
            const CellWords words = WordsOf(cell);
            if (words.count >= 3) {
                AddField(line, words[1], separator);
                return;
            }
        }
        AddField(line, u'\'' + cell, separator);
        return;
    }
}

// The fields a cell gives on the names-and-units line.
void AddHeadingFields(QString& line, const QString& cell, ExportKind kind, int gridColumn, const QString& separator) {
    const QStringList parts = SplitCell(cell, kind);
    switch (kind) {
    case ExportKind::Output:
        if (cell == QLatin1String("---")) {
            AddField(line, cell, separator);
            AddField(line, cell, separator);
        } else {
            QString nameAndUnit = Part(parts, 0) + u' ' + Part(parts, 2);
            AddField(line, nameAndUnit.remove(u';'), separator);
            AddField(line, Part(parts, 4), separator);
        }
        return;
    case ExportKind::Relay:
        AddField(line, Part(parts, 0), separator);
        return;
    case ExportKind::Plain:
        if (gridColumn <= 1 || parts.size() < 3)
            AddField(line, QStringLiteral(" "), separator);
        else
            AddField(line, Part(parts, 0) + u' ' + Part(parts, 2), separator);
        return;
    }
}

} // namespace

void BuildReportColumns(AppContext& ctx, ReportGridColumns& columns) {
    const auto set = [&columns](int i, const QString& caption, const QString& field) {
        columns[static_cast<std::size_t>(i)].Caption = caption;
        columns[static_cast<std::size_t>(i)].FieldName = field;
    };
    set(0, QStringLiteral("#"), QStringLiteral("number"));
    set(1, ctx.text(QStringLiteral("frm_flashMMC_026")), QStringLiteral("datetime"));
    // The text is shared with a menu item; its access-key marker has no place in a header.
    set(2, ctx.text(QStringLiteral("frm_flashMMC_027")).remove(u'&'), QStringLiteral("status"));
    const QString display = ctx.text(QStringLiteral("frm_flashMMC_028"));
    for (int n = 1; n <= 8; ++n)
        set(2 + n, display + u' ' + QString::number(n), QStringLiteral("display%1").arg(n));
    const QString anaOut = ctx.text(QStringLiteral("Txt_AnaOut"));
    for (int n = 1; n <= 4; ++n) {
        set(10 + n, anaOut + QStringLiteral(" U") + QString::number(n), QStringLiteral("anaout%1").arg(n));
        set(14 + n, anaOut + QStringLiteral(" I") + QString::number(n), QStringLiteral("anaout%1").arg(n + 4));
    }
    const QString relay = ctx.text(QStringLiteral("frmRel_006"));
    set(19, relay + QStringLiteral(" #1"), QStringLiteral("relay1"));
    set(20, relay + QStringLiteral(" #2"), QStringLiteral("relay2"));
    set(21, QStringLiteral("PWM3"), QStringLiteral("pwm3"));
    set(22, QStringLiteral("InOuts1"), QStringLiteral("inouts1"));
    set(23, QStringLiteral("InOuts2"), QStringLiteral("inouts2"));
}

int NumberVisibleColumns(ReportGridColumns& columns) {
    int next = 0;
    for (ReportGridColumn& c : columns)
        c.Id = c.Visible ? next++ : -1;
    return std::max(next, 2);
}

void HideColumn(ReportGridColumns& columns, int n) {
    for (ReportGridColumn& c : columns)
        if (c.Id == n)
            c.Visible = false;
}

void ShowAllColumns(ReportGridColumns& columns) {
    for (int i = 2; i < ReportGridColumnCount; ++i)
        columns[static_cast<std::size_t>(i)].Visible =
            i < FirstHiddenDisplayColumn || i > LastHiddenDisplayColumn;
}

void HideAllColumns(ReportGridColumns& columns) {
    for (int i = 2; i < ReportGridColumnCount; ++i)
        columns[static_cast<std::size_t>(i)].Visible = false;
}

QString TrimQK(const QString& text) {
    QString out;
    out.reserve(text.size());
    const QString trimmed = text.trimmed();
    for (const QChar c : trimmed) {
        if (c == u' ' && out.endsWith(u' '))
            continue;
        out += c;
    }
    return out;
}

ExportKind ExportKindOf(const QString& fieldName) {
    if (fieldName.startsWith(QLatin1String("anaout")))
        return ExportKind::Output;
    if (fieldName.startsWith(QLatin1String("relay")) || fieldName == QLatin1String("pwm3"))
        return ExportKind::Relay;
    return ExportKind::Plain;
}

QString ReportCopyText(const ReportTable& table, int r1, int r2, int c1, int c2) {
    if (r1 > r2)
        std::swap(r1, r2);
    if (c1 > c2)
        std::swap(c1, c2);
    const QString eol = QStringLiteral("\r\n");
    QString text = QStringLiteral("#\t");
    for (int c = c1; c <= c2; ++c)
        text += table.headers.value(c) + u'\t';
    text += eol;
    for (int r = r1; r <= r2; ++r) {
        text += table.cell(r, 0) + u'\t';
        for (int c = c1; c <= c2; ++c)
            text += table.cell(r, c) + u'\t';
        text += eol;
    }
    return text;
}

bool WriteReportCsv(const QString& path, const QString& separator, const ReportCsvTitle& title,
                    const ReportTable& table, int r1, int r2, QString& error, const std::function<void()>& tick) {
    if (r1 > r2)
        std::swap(r1, r2);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    const QString eol = QStringLiteral("\r\n");
    const int columns = static_cast<int>(table.headers.size());
    std::vector<ExportKind> kinds;
    for (int c = 0; c < columns; ++c)
        kinds.push_back(ExportKindOf(table.fields.value(c)));

    QString line = title.name + QStringLiteral("; Ser: ") + title.serial + QStringLiteral("; Firmware: ") +
                   title.firmware + eol;
    for (int c = 0; c < columns; ++c) {
        AddField(line, table.headers[c], separator);
        if (kinds[static_cast<std::size_t>(c)] == ExportKind::Output)
            AddField(line, table.headers[c], separator);
    }
    line += eol;
    for (int c = 0; c < columns; ++c)
        AddHeadingFields(line, table.cell(r1, c), kinds[static_cast<std::size_t>(c)], c, separator);
    line += eol;
    // The lines are gathered in a buffer that is written whenever it has grown past a few hundred KB.
    QByteArray buffer = line.toUtf8();
    buffer.reserve(WriteChunkBytes + WriteChunkBytes / 4);
    for (int r = r1; r <= r2; ++r) {
        line.resize(0); // keeps the line's memory for the next one
        for (int c = 0; c < columns; ++c)
            AddRowFields(line, table.cell(r, c), kinds[static_cast<std::size_t>(c)], c, separator);
        line += eol;
        buffer += line.toUtf8();
        if (buffer.size() >= WriteChunkBytes) {
            file.write(buffer);
            buffer.resize(0);
        }
        if (tick && (r - r1 + 1) % LinesPerTick == 0)
            tick();
    }
    file.write(buffer);
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace tervo
