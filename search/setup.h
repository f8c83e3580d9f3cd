// Start-up of the process-wide tables.
#pragma once

// Builds the reduction, attack and line tables, the keys, the evaluation tables
// from the default parameters and the KPK table. Every program calls it once
// before it reads a position.
void initTables();
