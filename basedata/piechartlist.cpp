/*
 * Counts how many rows of a data set carry each value of every grouping field of a module table,
 * and shows each field as a pie in one shared dialog. ShowPieChartList builds a string list of
 * field names whose objects are pie series it owns; FillPieSeries fills them by walking the
 * records. ShowPieChartForm lends the list to the dialog only while it runs modally, and each show
 * lays out the charts and passes every list series to CopyChartSeries with its chart's series.
 */
#include "basedata/piechartlist.h"

#include "foundation/recorditeration.h"
#include "foundation/widgets/chartseries.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/stringlist.h"
#include "shell/appcontext.h"
#include "shell/grids/gridcolumnvisibility.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"
#include "shell/smalldialogs/showdatagridform.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QGuiApplication>
#include <QHash>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

namespace {

// A QPointer, so the handle reads null once the dialog is deleted, whether by FreePieChartListForm
// or at quit.
QPointer<TfrmPieChartList> &sharedForm()
{
    static QPointer<TfrmPieChartList> form;
    return form;
}

QPieSeries *lineSeries(const TStringList &list, int i)
{
    return qobject_cast<QPieSeries *>(list.Objects(i).value<QObject *>());
}

} // namespace

TfrmPieChartList::TfrmPieChartList(QWidget *parent) : QDialog(parent)
{
    FormCreate();
}

void TfrmPieChartList::FormCreate()
{
    setObjectName(QStringLiteral("frmPieChartList"));
    setWindowTitle(Tx(u"饼状图"));
    InitGeneralForm(this);
    PieWidth = 400;
    PieCount = 0;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    MainBox = new QScrollArea(this);
    MainBox->setObjectName(QStringLiteral("MainBox"));
    MainBox->setWidgetResizable(false);
    m_content = new QWidget();
    MainBox->setWidget(m_content);
    layout->addWidget(MainBox);
}

void TfrmPieChartList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmPieChartList::FormShow()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1024 by 768 area is assumed; the dialog spans that width less 16
    // px on each side, at the top edge.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    resize(area.width() - 32, MainFormHeightForDialogs());
    move(area.left() + 16, 0);
    LayoutPieCharts();
}

int TfrmPieChartList::ChartsPerRow() const
{
    // A form narrower than one chart still shows one per row.
    return std::max(1, width() / std::max(1, PieWidth));
}

QChartView *TfrmPieChartList::PieChart(int index) const
{
    return m_content->findChild<QChartView *>(PieChartNamePrefix + QString::number(index),
                                              Qt::FindDirectChildrenOnly);
}

void TfrmPieChartList::LayoutPieCharts()
{
    const int lines = DataList ? DataList->Count() : 0;
    const int k = ChartsPerRow();
    // Charts are only ever added: after a shorter list the extra charts stay, hidden, and PieCount
    // keeps the most lines ever shown.
    for (int i = PieCount; i < lines; ++i) {
        QChartView *chart = CreateChart(this, m_content, 0, 0, PieWidth, PieWidth, QString());
        chart->setObjectName(PieChartNamePrefix + QString::number(i));
        auto *series = new QPieSeries();
        chart->chart()->addSeries(series);
        SeriesList.push_back(series);
    }
    PieCount = std::max(PieCount, lines);
    for (int i = 0; i < PieCount; ++i) {
        QChartView *chart = PieChart(i);
        if (!chart)
            continue;
        // Example: in a 1000 px wide form k is 2, so chart 3 sits in column 1 of row 1, at (400,
        // 400).
        chart->setGeometry((i % k) * PieWidth, (i / k) * PieWidth, PieWidth, PieWidth);
        chart->setVisible(i < lines);
    }
    // Example: 4 lines at k 2 give a content height of (4 / 2 + 1) rows, that is 1200 px.
    m_content->resize(std::max(k * PieWidth, MainBox->viewport()->width()), (lines / k + 1) * PieWidth);
    for (int i = 0; i < lines; ++i) {
        QPieSeries *source = lineSeries(*DataList, i);
        if (!source)
            continue;
        CopyChartSeries(source, SeriesList[size_t(i)]);
        // The title shows only when there is one.
        PieChart(i)->chart()->setTitle(source->name());
    }
}

void FillPieSeries(TStringList &seriesList, TClientDataSet &dataSet)
{
    if (!dataSet.Active())
        return;
    struct TLine {
        QPieSeries *series;
        const TField *field;
        QHash<QString, QPieSlice *> values;
    };
    std::vector<TLine> lines;
    // Lines are matched to fields by name; a missing field or an object that is not a series only
    // makes that line skip, and the count goes on.
    for (int i = 0; i < seriesList.Count(); ++i)
        lines.push_back({lineSeries(seriesList, i), dataSet.FindField(seriesList[i]), {}});
    const int recNo = dataSet.RecNo();
    {
        TRecordWalk walk(dataSet);
        while (NextRecordNoControls(walk)) {
            for (TLine &line : lines) {
                if (!line.series || !line.field)
                    continue;
                const QString value = line.field->AsString();
                // The hash reference gives a null slot for a value not seen yet, so each distinct
                // text gets one slice, appended at 0 and then counted up.
                QPieSlice *&slice = line.values[value];
                if (!slice)
                    slice = line.series->append(value, 0);
                slice->setValue(slice->value() + 1);
            }
        }
    }
    if (recNo > 0)
        GoToRecNo(dataSet, recNo);
}

void ShowPieChartList(TAppContext &context, int moduleNo, int tableNo, TClientDataSet &dataSet)
{
    TStringList list;
    std::vector<std::unique_ptr<QPieSeries>> series;
    for (const TModuleFieldClass *field : context.Metadata.Fields.TableFields(moduleNo, tableNo)) {
        if (!field->GroupByFlag)
            continue;
        // A slice per value would show the figures the list masks.
        if (const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(moduleNo);
            module && IsHiddenFinanceField(context, *module, tableNo, field->FieldName))
            continue;
        series.push_back(std::make_unique<QPieSeries>());
        series.back()->setName(TranslateText(field->FieldCaption));
        list.AddObject(field->FieldName, static_cast<QObject *>(series.back().get()));
    }
    // When no series were made, nothing is shown, and the owned series are freed with the vector.
    if (list.Count() == 0)
        return;
    FillPieSeries(list, dataSet);
    ShowPieChartForm(list);
}

void ShowPieChartForm(TStringList &seriesList)
{
    QPointer<TfrmPieChartList> &form = sharedForm();
    if (!form) {
        // A window of the application, freed when the application quits.
        form = new TfrmPieChartList(nullptr);
        if (qApp)
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, form, &QObject::deleteLater);
    }
    // The list is borrowed only while exec runs; it is cleared afterwards because the caller's
    // series are freed once ShowPieChartList returns.
    form->DataList = &seriesList;
    form->exec();
    form->DataList = nullptr;
}

TfrmPieChartList *PieChartListForm()
{
    return sharedForm().data();
}

void FreePieChartListForm()
{
    // Deleting through the QPointer clears it, so a later ShowPieChartForm makes a new dialog;
    // deleting null does nothing.
    delete sharedForm().data();
}
