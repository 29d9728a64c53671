#pragma once

// The steps of the store's file operations (a backup, a spill of rows at a stop) call a probe
// that tests set to end the process at a chosen step, as a kill -9 there would; the program
// sets none.
using StepProbe = void (*)();

void SetStepProbe(StepProbe probe);
void ReachStep();
