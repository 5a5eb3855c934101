/*
 * Builds byte images of a data logger's memory, block by block. GenerateLoggerImage starts from an
 * erased image, draws values and status flags from one seeded generator and hands each finished
 * plan to WriteLoggerBlock, which encodes it in place. Value level, burst counter and start time
 * carry over from block to block, so the blocks read as one continuous recording.
 */
#include "LoggerImages.h"

#include <cmath>
#include <random>

namespace tervo::sim {

namespace {

// Holds for 0 to 99: 59 gives 5 * 16 + 9 = 0x59.
uint8_t Bcd(int v) {
    return static_cast<uint8_t>((v / 10) * 16 + v % 10);
}

} // namespace

QByteArray ErasedLoggerImage() {
    return QByteArray(LoggerImageBytes, char(0xFF));
}

void WriteLoggerBlock(QByteArray& image, int block, const LoggerBlockPlan& plan) {
    QByteArray b(LoggerBlockBytes, '\0');
    const QDate d = plan.start.date();
    const QTime t = plan.start.time();
    b[0] = char(Bcd(t.second()));
    b[1] = char(Bcd(t.minute()));
    b[2] = char(Bcd(t.hour()));
    b[3] = char(Bcd(d.day()));
    b[4] = char(Bcd(d.month()));
    b[5] = char(Bcd(d.year() % 100));
    b[6] = char(plan.count);
    b[7] = char(plan.interval);
    b[8] = char(plan.variableType);
    b[9] = char(plan.unit);
    b[10] = char(plan.decimalCode);
    for (int w = 0; w < LoggerBlockRecords; ++w) {
        // A missing entry becomes value 0 and is stored as 32768, while an empty optional is
        // stored as the raw word 0.
        const std::optional<int> v = w < int(plan.values.size()) ? plan.values[w] : std::optional<int>(0);
        const int raw = v ? *v + 32768 : 0;
        b[11 + 2 * w] = char(raw & 0xFF);
        b[12 + 2 * w] = char((raw >> 8) & 0xFF);
        // Record 10 sets bit 2 of byte 122; the last record, 54, lands in byte 127, the end of the
        // block.
        if (w < int(plan.status.size()) && plan.status[w])
            b[121 + w / 8] = char(uint8_t(b[121 + w / 8]) | (1 << (w % 8)));
    }
    image.replace(block * LoggerBlockBytes, LoggerBlockBytes, b);
}

QByteArray GenerateLoggerImage(const LoggerImageOptions& o) {
    std::mt19937 rng(o.seed);
    std::normal_distribution<double> noise(0.0, 1.5);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> gapSeconds(600, 7200);
    QByteArray image = ErasedLoggerImage();
    QDateTime start = o.firstStart;
    double level = 209;
    int burst = 0;
    for (int n = 0; n < o.usedBlocks && n < LoggerBlockCount; ++n) {
        LoggerBlockPlan plan;
        plan.start = start;
        plan.interval = o.interval;
        plan.variableType = o.variableType;
        for (int w = 0; w < LoggerBlockRecords; ++w) {
            level += noise(rng) * 0.2;
            level += (209 - level) * 0.02;
            const int value = int(std::lround(level + noise(rng)));
            plan.values.push_back(percent(rng) == 0 ? std::nullopt : std::optional<int>(value));
            // The draw happens only outside a burst. Adding or reordering draws changes every
            // later figure for the same seed.
            if (burst == 0 && percent(rng) < 2)
                burst = 5;
            plan.status.push_back(burst > 0);
            if (burst > 0)
                --burst;
        }
        WriteLoggerBlock(image, (o.writePointer + n) % LoggerBlockCount, plan);
        // 55 records at 60 s move the start by 3300 s, one interval past the last record.
        start = start.addSecs(qint64(LoggerBlockRecords) * o.interval);
        if (o.blocksPerRun > 0 && (n + 1) % o.blocksPerRun == 0)
            start = start.addSecs(gapSeconds(rng));
    }
    return image;
}

} // namespace tervo::sim
