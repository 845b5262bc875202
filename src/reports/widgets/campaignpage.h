#pragma once
// The page "Ход диспансеризации": the season's charts on tabs, prepared on a worker thread with a
// reader client of their own while the window keeps repainting ("Подготовка…" meanwhile), the
// deadline of the plan's pace, export of the shown chart or of the whole page to PNG, SVG or PDF,
// and printing through the system's print dialog.
#include "reports/campaign.h"
#include "reports/widgets/previewdialog.h"

#include <QDialog>
#include <functional>
#include <optional>

class QAction;
class QDateEdit;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QThread;
class QToolBar;

// What the page needs from the window that opens it.
struct CampaignPageContext {
    // The export folder and the notifications, as the report previews have them.
    PreviewContext preview;
    // Asks where to save (caption, suggested path, filter); empty when the user cancelled.
    std::function<QString(const QString &, const QString &, const QString &)> chooseSaveFile;
    QDate today;
};

class CampaignDialog : public QDialog {
    Q_OBJECT

public:
    // Starts reading the figures of the form's database; the client is used only while they are read.
    CampaignDialog(const FormContext &form, CampaignPageContext context, QWidget *parent = nullptr);
    ~CampaignDialog() override;

    // True once the charts show (or the failure to read them does).
    bool Prepared() const { return m_prepared; }
    QTabWidget *Tabs() const { return m_tabs; }
    QDateEdit *Deadline() const { return m_deadline; }
    QLabel *Status() const { return m_status; }

    void ExportChart(const QString &extension);
    void ExportPage(const QString &extension);
    void Print();

signals:
    void prepared();

private:
    void CreateToolBar();
    void AddExportMenu(const QString &caption, const QString &name, void (CampaignDialog::*exporter)(const QString &));
    void StartReading(const FormContext &form);
    void ShowFigures(const CampaignFigures &figures);
    void ShowFailure(const QString &reason);
    void ShowCharts();
    CampaignDates Dates() const;
    QList<CampaignChart> Charts() const;
    void Export(const QList<CampaignChart> &charts, const QString &name, const QString &extension);

    CampaignPageContext m_context;
    std::optional<CampaignFigures> m_figures;
    QToolBar *m_toolBar;
    QDateEdit *m_deadline;
    QStackedWidget *m_stack;
    QLabel *m_status;
    QTabWidget *m_tabs;
    QList<QAction *> m_needCharts;
    QThread *m_reader = nullptr;
    bool m_prepared = false;
};
