#pragma once

// The main frame's operations that the main view runs during its initial update.
class ChartViewHost {
public:
    virtual ~ChartViewHost() = default;
    // Chooses the COM port, makes the frame the serial worker's report target and starts
    // the worker.
    virtual void StartSerialLink() = 0;
    virtual void UpdateStatusBar() = 0;
};
