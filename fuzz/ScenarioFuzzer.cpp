// The day simulator's scenario language: a scenario that parses has its
// steps in time order, within its longest span, so a run of it ends.
#include "FuzzCheck.h"

#include "app/sim/Scenario.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace stirwell;
    using namespace stirwell::sim;
    const auto result = parseScenario(QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (const auto *error = std::get_if<ScenarioError>(&result)) {
        fuzz::check(error->line >= 1 && !error->message.isEmpty(), "an error names its line and says why");
        return 0;
    }
    const Scenario &scenario = std::get<Scenario>(result);
    fuzz::check(std::isfinite(scenario.start), "the clock is a real moment");
    double previous = scenario.start;
    for (const ScenarioStep &step : scenario.steps) {
        fuzz::check(step.at >= previous, "steps are in time order");
        previous = step.at;
    }
    fuzz::check(scenario.end >= previous, "the run ends after its last step");
    fuzz::check(scenario.end - scenario.start <= kLongestScenarioSeconds, "the run ends within its longest span");
    return 0;
}
