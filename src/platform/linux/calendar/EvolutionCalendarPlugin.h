#pragma once

#include "services/meetings/calendar/CalendarStore.h"

#include <QtGlobal>

// The plugin's one symbol: a new store, owned by the caller.
extern "C" Q_DECL_EXPORT stirwell::CalendarStore *stirwell_create_evolution_calendar_store(unsigned connectTimeoutSeconds);

namespace stirwell {

// The plugin's file name and entry point.
inline constexpr const char *kEvolutionPluginName = "stirwell-eds";
inline constexpr const char *kEvolutionPluginEntry = "stirwell_create_evolution_calendar_store";
using CreateEvolutionCalendarStore = CalendarStore *(*)(unsigned);

} // namespace stirwell
