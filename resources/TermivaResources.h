// Registers the embedded templates (":/res/<KEY>/<KIND>") with Qt's resource system.
#pragma once

// Safe to call any number of times; a static link would otherwise drop the resource data.
void InitTermivaResources();
