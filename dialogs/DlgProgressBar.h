#pragma once
#include "model/Device.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;

// The modal dialog of a batch read of all parameters of a device: it queues the batch and
// waits while the frame moves its bars and text from the worker's progress messages; the
// frame ends it with the end code of the batch. Escape and Enter do nothing; the close box
// asks before it stops a running batch.
class CDlgProgressBar : public QDialog {
    Q_OBJECT
public:
    static constexpr int kModeReadAllParams = 4;

    CDlgProgressBar(int mode, QWidget* parent);
    ~CDlgProgressBar() override;

    // The device to read; set by the caller before exec().
    std::shared_ptr<CDevice> m_pDevice;

    // Starts the batch and runs the dialog; returns the end code (2 when it ended at once:
    // another mode, or no main window as parent).
    int exec() override;

    // WM_PROGRESS_DIALOG_END: ends the dialog with the batch's end code; returns 1.
    int OnJobDone(int endCode);

    QProgressBar* StepBar() const { return m_pStepBar; }
    QProgressBar* OverallBar() const { return m_pOverallBar; }
    QLabel* ProgressText() const { return m_pText; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // False when the dialog ended at once.
    bool OnInitDialog();
    void Finish(int result);

    int m_nMode;
    QProgressBar* m_pStepBar;
    QProgressBar* m_pOverallBar;
    QLabel* m_pText;
};

// The progress dialog that is open now, or null: the frame passes progress to it.
CDlgProgressBar* GetOpenProgressDialog();
