#include "results/XPathPane.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "base/TextServices.h"
#include "model/ByteSizeText.h"
#include "model/StringTable.h"
#include "model/XPathErrorText.h"
#include "qt/QtString.h"
#include "results/ResultList.h"
#include "results/WaitCursorLater.h"
#include "results/XPathContext.h"
#include "results/XPathResultRows.h"

namespace {

constexpr int kPrefixColumn = 0;
constexpr int kUriColumn = 1;
constexpr size_t kMaxValueBytes = 1024; // of a string value shown in the summary

QSettings Profile()
{
    return QSettings(ToQString(str::kOrganization), ToQString(str::kAppTitle));
}

QString HistoryKey()
{
    return QStringLiteral("%1/%2").arg(QLatin1String(CXPathPane::kSettingsSection),
                                       QLatin1String(CXPathPane::kHistoryKey));
}

// A prefix an expression can use: a name without a colon or blanks, not xml's own.
bool IsUsablePrefix(const std::string& prefix)
{
    if (prefix.empty() || prefix == "xml" || prefix == "xmlns")
        return false;
    return prefix.find_first_of(": \t\r\n") == std::string::npos;
}

QString CountText(size_t count)
{
    if (count == 0)
        return ToQString(str::kXPathNoHits);
    if (count == 1)
        return ToQString(str::kXPathOneHit);
    return ToQString(text::Format(str::kXPathHits, {GroupedDigits(count)}));
}

QString ValueText(const XPathResult& result)
{
    switch (result.value.type) {
    case XPathType::Number:
        return ToQString(text::Format(str::kXPathNumberValue, {result.text}));
    case XPathType::Boolean:
        return ToQString(text::Format(str::kXPathBooleanValue, {result.text}));
    default: {
        std::string shown;
        const std::string_view head = text::Head(result.text, kMaxValueBytes);
        text::AppendEscaped(shown, head);
        if (head.size() < result.text.size())
            shown += str::kEllipsis;
        return ToQString(text::Format(str::kXPathStringValue, {shown}));
    }
    }
}

// The index in text of the character at a 1-based position counted in characters
// (the engine's positions); past the end, the end.
int IndexOfCharacter(const QString& text, size_t position)
{
    int index = 0;
    for (size_t n = 1; n < position && index < text.size(); ++n)
        index += text.at(index).isHighSurrogate() && index + 1 < text.size() ? 2 : 1;
    return std::min<int>(index, static_cast<int>(text.size()));
}

} // namespace

CXPathPane::CXPathPane(CXPathContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    auto* label = new QLabel(ToQString(str::kXPathField), this);
    m_pExpression = new QComboBox(this);
    m_pExpression->setEditable(true);
    m_pExpression->setInsertPolicy(QComboBox::NoInsert);
    m_pExpression->setMaxCount(kHistorySize);
    // No completion from the history while typing: an expression is taken as typed.
    m_pExpression->setCompleter(nullptr);
    m_pExpression->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pExpression->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pExpression->setMinimumContentsLength(20);
    label->setBuddy(m_pExpression);
    m_pEvaluate = new QPushButton(ToQString(str::kXPathEvaluate), this);
    m_pEvaluate->setToolTip(ToQString(str::kXPathEvaluateTip));
    m_pCancel = new QPushButton(ToQString(str::kButtonCancel), this);
    m_pCancel->setToolTip(ToQString(str::kXPathCancelTip));
    m_pCancel->setCursor(Qt::ArrowCursor); // the window shows the wait cursor meanwhile
    m_pCancel->setEnabled(false);

    m_pError = new QLabel(this);
    m_pError->setTextFormat(Qt::PlainText);
    m_pError->setWordWrap(true);
    m_pError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette errorColours = m_pError->palette();
    errorColours.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x20));
    m_pError->setPalette(errorColours);
    m_pError->hide();

    m_pList = new CResultList(this);
    m_pPrefixes = new QTableWidget(0, 2, this);
    m_pPrefixes->setHorizontalHeaderLabels({ToQString(str::kXPathColumnPrefix), ToQString(str::kXPathColumnUri)});
    m_pPrefixes->verticalHeader()->hide();
    m_pPrefixes->verticalHeader()->setDefaultSectionSize(m_pPrefixes->fontMetrics().height() + 6);
    m_pPrefixes->horizontalHeader()->setStretchLastSection(true);
    m_pPrefixes->setColumnWidth(kPrefixColumn, 70);
    m_pPrefixes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pPrefixes->setWordWrap(false);
    m_pSplitter = new QSplitter(Qt::Horizontal, this);
    m_pSplitter->addWidget(m_pList);
    m_pSplitter->addWidget(m_pPrefixes);
    m_pSplitter->setStretchFactor(0, 1);
    m_pSplitter->setStretchFactor(1, 0);
    m_pSplitter->setSizes({700, 300});
    m_pSplitter->setCollapsible(0, false);

    auto* field = new QHBoxLayout;
    field->addWidget(label);
    field->addWidget(m_pExpression, 1);
    field->addWidget(m_pEvaluate);
    field->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(field);
    layout->addWidget(m_pError);
    layout->addWidget(m_pSplitter, 1);

    m_pEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_pEscape->setContext(Qt::WindowShortcut);
    m_pEscape->setEnabled(false);
    m_pWaitCursor = new CWaitCursorLater(this);

    connect(m_pExpression->lineEdit(), &QLineEdit::returnPressed, this, &CXPathPane::Evaluate);
    connect(m_pEvaluate, &QPushButton::clicked, this, &CXPathPane::Evaluate);
    connect(m_pCancel, &QPushButton::clicked, this, &CXPathPane::Cancel);
    connect(m_pEscape, &QShortcut::activated, this, &CXPathPane::Cancel);
    connect(m_pWaitCursor, &CWaitCursorLater::slow, this, [this] {
        if (m_bEvaluating)
            m_pList->SetSummary(ToQString(str::kXPathEvaluating));
        emit runSlow();
    });
    // Rows are not followed while a run reads the document: following one selects an
    // item, which writes the property rows back into a record.
    connect(m_pList, &CResultList::followed, this, [this](const ResultTarget& target) {
        if (!IsRunning())
            emit followed(target);
    });
    connect(m_pPrefixes, &QTableWidget::itemChanged, this, [this] { OnPrefixEdited(); });

    m_context.SetPrefixesListener([this] { ShowPrefixes(); });
    LoadHistory();
    FillPrefixTable();
}

CXPathPane::~CXPathPane()
{
    m_context.SetPrefixesListener({});
    m_runner.Stop();
    m_context.SetWorkerReading(false);
    m_pWaitCursor->Stop();
}

void CXPathPane::FocusExpression()
{
    m_pExpression->setFocus(Qt::ShortcutFocusReason);
    m_pExpression->lineEdit()->selectAll();
}

// --- evaluating ------------------------------------------------------------------------

void CXPathPane::Evaluate()
{
    const QString expression = m_pExpression->currentText();
    if (expression.trimmed().isEmpty())
        return;
    if (IsRunning()) {
        // Still learning the declarations (the pane was just shown): right after that.
        m_bEvaluateNext = !m_bEvaluating;
        return;
    }
    Remember(expression);
    m_bEvaluating = true;
    // A small document's declarations are learnt here at once; a large one's by the worker.
    if (!m_context.DeclarationsLearnt() && m_context.CanLearnHere())
        m_context.LearnHere();
    Start({ToStdString(expression), m_context.Prefixes(), !m_context.DeclarationsLearnt()});
}

void CXPathPane::LearnIfShown()
{
    if (!isVisible() || !isEnabled() || IsRunning() || !m_context.Tree().GetRootItem() ||
        m_context.DeclarationsLearnt())
        return;
    if (m_context.CanLearnHere()) {
        m_context.LearnHere();
        return;
    }
    m_bEvaluating = false;
    Start({{}, m_context.Prefixes(), true});
}

void CXPathPane::ShowPrefixes()
{
    // Not while the user's own edit is being taken in: the table shows it already.
    if (!m_bFillingPrefixes)
        FillPrefixTable();
    m_pList->Refresh();
    emit prefixesChanged();
}

void CXPathPane::Start(XPathRunRequest request)
{
    // While the worker learns, the rows' paths would read what it writes: they go first.
    if (request.learn)
        ClearRows();
    m_pError->hide();
    const unsigned run = ++m_nRun;
    CXPathDocument& doc = m_context.Doc();
    m_context.SetWorkerReading(true);
    SetRunningLook(true);
    m_runner.Start(doc, std::move(request), [this, run] {
        QMetaObject::invokeMethod(
            this, [this, run] { OnRunFinished(run); }, Qt::QueuedConnection);
    });
    m_pWaitCursor->Start();
    emit runningChanged(true);
}

void CXPathPane::OnRunFinished(unsigned run)
{
    if (run != m_nRun || !IsRunning())
        return; // stopped meanwhile, and shown then
    XPathRunOutcome outcome = m_runner.Take();
    m_context.SetWorkerReading(false);
    ShowOutcome(outcome);
    EndRun();
    if (m_bEvaluateNext) {
        m_bEvaluateNext = false;
        Evaluate();
    }
}

void CXPathPane::Cancel()
{
    m_bEvaluateNext = false;
    if (!IsRunning())
        return;
    m_runner.Stop();
    ++m_nRun; // what the worker posted on its way out is not shown again
    XPathRunOutcome outcome = m_runner.Take();
    m_context.SetWorkerReading(false);
    ShowOutcome(outcome);
    EndRun();
}

void CXPathPane::EndRun()
{
    m_pWaitCursor->Stop();
    SetRunningLook(false);
    emit runningChanged(false);
}

void CXPathPane::SetRunningLook(bool running)
{
    // The field keeps the focus, but takes no new text until an evaluation is over (while
    // only the declarations are learnt, Enter evaluates right after).
    const bool evaluating = running && m_bEvaluating;
    m_pExpression->lineEdit()->setReadOnly(evaluating);
    m_pEvaluate->setEnabled(!evaluating);
    m_pCancel->setEnabled(running);
    m_pPrefixes->setEnabled(!running);
    m_pEscape->setEnabled(running);
}

void CXPathPane::ShowOutcome(XPathRunOutcome& outcome)
{
    if (outcome.learnt)
        m_context.TakeLearnt(std::move(outcome.prefixes));
    if (outcome.outOfMemory) {
        ClearRows();
        m_pError->setText(ToQString(str::kOutOfMemory));
        m_pError->show();
        return;
    }
    if (!m_bEvaluating)
        return; // the declarations alone
    if (outcome.error) {
        ClearRows();
        if (outcome.error.code == XPathErrorCode::Cancelled)
            m_pList->SetSummary(ToQString(DescribeXPathError(outcome.error)));
        else
            ShowError(outcome.error);
        return;
    }
    XPathValue& value = outcome.result.value;
    if (value.type != XPathType::NodeSet) {
        ClearRows();
        m_pList->SetSummary(ValueText(outcome.result));
        return;
    }
    auto rows = std::make_unique<CXPathResultRows>(m_context, std::move(value.nodes.nodes));
    const size_t count = rows->Count();
    m_pList->SetRows(rows.get());
    m_pRows = std::move(rows); // the list has let go of the old rows
    m_pList->SetSummary(CountText(count));
    emit hitsChanged();
}

void CXPathPane::ShowError(const XPathError& error)
{
    m_pError->setText(ToQString(DescribeXPathError(error)));
    m_pError->show();
    // The caret where the error is, so that the mistake can be mended there.
    QLineEdit* edit = m_pExpression->lineEdit();
    edit->setCursorPosition(IndexOfCharacter(edit->text(), error.position));
}

void CXPathPane::ClearRows()
{
    m_pList->SetRows(nullptr);
    m_pRows.reset();
    m_pList->SetSummary({});
    emit hitsChanged();
}

int CXPathPane::HitCount() const
{
    return m_pList->Count();
}

bool CXPathPane::Step(int step)
{
    return !IsRunning() && m_pList->Step(step);
}

// --- the document ----------------------------------------------------------------------

void CXPathPane::OnDocumentChanged()
{
    m_context.MarkChanged();
    m_pList->NoteDocumentChanged();
}

void CXPathPane::OnDocumentReplaced()
{
    if (IsRunning()) {
        m_runner.Stop();
        ++m_nRun;
        m_runner.Take();
        m_context.SetWorkerReading(false);
        EndRun();
    }
    const bool listed = m_pList->IsListed();
    // The rows stand for items of the old tree, whose slots the new one reuses.
    ClearRows();
    m_pList->SetStale(listed);
    m_pError->hide();
    m_context.DocumentReplaced();
}

void CXPathPane::OnDocumentLoaded()
{
    LearnIfShown();
}

bool CXPathPane::event(QEvent* event)
{
    // Insert is the window's Insert item; typed in one of the pane's fields it stays there.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QWidget* focus = QApplication::focusWidget();
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier &&
            (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QComboBox*>(focus))) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void CXPathPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    LearnIfShown();
}

void CXPathPane::hideEvent(QHideEvent* event)
{
    // Nothing is left running out of sight: its Cancel button would be hidden too. (A
    // window minimised hides nothing of it: that hide comes from the system.)
    if (!event->spontaneous())
        Cancel();
    QWidget::hideEvent(event);
}

// --- the history -------------------------------------------------------------------------

void CXPathPane::LoadHistory()
{
    const QStringList history = Profile().value(HistoryKey()).toStringList();
    for (const QString& expression : history.mid(0, kHistorySize))
        m_pExpression->addItem(expression);
    // The latest is ready to run again.
    m_pExpression->setCurrentIndex(history.isEmpty() ? -1 : 0);
}

void CXPathPane::Remember(const QString& expression)
{
    const QSignalBlocker quiet(m_pExpression);
    for (int i = m_pExpression->count() - 1; i >= 0; --i) {
        if (m_pExpression->itemText(i) == expression)
            m_pExpression->removeItem(i);
    }
    m_pExpression->insertItem(0, expression);
    while (m_pExpression->count() > kHistorySize)
        m_pExpression->removeItem(m_pExpression->count() - 1);
    m_pExpression->setCurrentIndex(0);
    QStringList history;
    for (int i = 0; i < m_pExpression->count(); ++i)
        history << m_pExpression->itemText(i);
    Profile().setValue(HistoryKey(), history);
}

// --- the prefix table ----------------------------------------------------------------------

void CXPathPane::FillPrefixTable()
{
    m_bFillingPrefixes = true;
    const std::vector<CXPathPrefixTable::Entry>& entries = m_context.Prefixes().Entries();
    m_pPrefixes->setRowCount(static_cast<int>(entries.size()) + 1); // and one to add a binding
    for (int row = 0; row < m_pPrefixes->rowCount(); ++row) {
        const bool bound = row < static_cast<int>(entries.size());
        m_pPrefixes->setItem(row, kPrefixColumn,
                             new QTableWidgetItem(bound ? ToQString(entries[row].prefix) : QString()));
        m_pPrefixes->setItem(row, kUriColumn, new QTableWidgetItem(bound ? ToQString(entries[row].uri) : QString()));
    }
    m_bFillingPrefixes = false;
}

void CXPathPane::OnPrefixEdited()
{
    if (m_bFillingPrefixes)
        return;
    m_bFillingPrefixes = true;
    // Rows with a usable prefix and a URI bind it; a prefix bound twice keeps the first
    // binding. A prefix that cannot be used is shown in the error colour.
    std::vector<CXPathPrefixTable::Entry> entries;
    bool lastUsed = false;
    for (int row = 0; row < m_pPrefixes->rowCount(); ++row) {
        QTableWidgetItem* prefixItem = m_pPrefixes->item(row, kPrefixColumn);
        const QTableWidgetItem* uriItem = m_pPrefixes->item(row, kUriColumn);
        const std::string prefix = prefixItem ? ToStdString(prefixItem->text().trimmed()) : std::string();
        const std::string uri = uriItem ? ToStdString(uriItem->text().trimmed()) : std::string();
        lastUsed = !prefix.empty() || !uri.empty();
        if (prefixItem)
            prefixItem->setForeground(prefix.empty() || IsUsablePrefix(prefix)
                                          ? palette().color(QPalette::Text)
                                          : m_pError->palette().color(QPalette::WindowText));
        if (!IsUsablePrefix(prefix) || uri.empty())
            continue;
        const bool taken =
            std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.prefix == prefix; });
        if (!taken)
            entries.push_back({prefix, uri});
    }
    if (lastUsed) {
        const int row = m_pPrefixes->rowCount();
        m_pPrefixes->insertRow(row);
        m_pPrefixes->setItem(row, kPrefixColumn, new QTableWidgetItem);
        m_pPrefixes->setItem(row, kUriColumn, new QTableWidgetItem);
    }
    if (entries != m_context.Prefixes().Entries())
        m_context.SetPrefixes(std::move(entries)); // the listener shows the paths with them
    m_bFillingPrefixes = false;
}
