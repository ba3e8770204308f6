#include "tformsynonymlist.h"

#include "tkeyword.h"
#include "widgetcommon.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace {

// Small enough to sit beside the keyword panel, as designed; the minimum still shows a few lines
// of a short synonym and the caption buttons.
constexpr QSize designedSize(112, 112);
constexpr QSize minimumUsableSize(80, 60);

} // namespace

TFormSynonymList::TFormSynonymList(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_lstSynonyms(new QListWidget(this))
{
    setWindowTitle(tr("Synonyms"));

    m_lstSynonyms->setObjectName(QStringLiteral("lstSynonyms"));
    QFont bold = m_lstSynonyms->font();
    bold.setBold(true);
    m_lstSynonyms->setFont(bold);
    // A synonym is an expression fragment: it has to be seen whole, on one line.
    m_lstSynonyms->setWordWrap(false);
    m_lstSynonyms->setTextElideMode(Qt::ElideNone);
    m_lstSynonyms->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lstSynonyms);

    setMinimumSize(minimumUsableSize);
    resize(designedSize);
}

void TFormSynonymList::showFor(const TKeyword* box)
{
    Q_ASSERT(box);
    setWindowTitle(box->currentText() + tr(" - Synonyms"));

    m_lstSynonyms->clear();
    // An empty value would split into one empty item; the box then has no synonyms to show.
    if (!box->synonyms.isEmpty())
        m_lstSynonyms->addItems(box->getSynonyms(QLatin1Char('|')).split(QLatin1Char('|')));
    FitListBoxExtent(*m_lstSynonyms);

    show();
    raise();
    activateWindow();
}

void TFormSynonymList::showEvent(QShowEvent* event)
{
    // Only the first showing is placed: after that the window stays where the user moved it.
    if (!m_placed) {
        centreOnParent();
        m_placed = true;
    }
    QWidget::showEvent(event);
}

void TFormSynonymList::centreOnParent()
{
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(owner->frameGeometry().center());
    move(frame.topLeft());
}
