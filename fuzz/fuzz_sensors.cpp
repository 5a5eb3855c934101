// "Sensors.tab" of any content: the sensor gas lists are built without a crash, one response factor
// per record, and neither gas list holds more entries than there are records.
#include "FuzzSupport.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "link/SubBus.h"

using namespace tervo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::App();
    fuzz::WriteFile(fuzz::ScratchDir() + QStringLiteral("/Sensors.tab"), data, size);
    qputenv("TERVO_PROGRAM_FOLDER", QFile::encodeName(fuzz::ScratchDir())); // the list beside the program

    AppContext ctx;
    ctx.ui().setScripted(true);
    LoadSensorGasLists(ctx);

    const SubBusState& sb = ctx.get<SubBusState>();
    FUZZ_CHECK(sb.ResponseFactors.size() == sb.SensorGasRecords.size());
    for (const auto& list : sb.VocPanel.GasLists)
        FUZZ_CHECK(list.size() <= sb.SensorGasRecords.size());
    return 0;
}
