#pragma once

#include <QDialog>

#include <functional>

class GridPrinter;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

// The print preview: one page at a time, painted when it is shown, so a grid of a million rows opens
// as fast as one of ten. Pages are turned with the buttons, the page box or PageUp/PageDown; the
// page fits the window's width or shows whole.
class PrintPreviewDialog final : public QDialog
{
    Q_OBJECT

public:
    // print, when given, is what the Print button does; the preview closes when it answers true.
    PrintPreviewDialog(const GridPrinter& printer, std::function<bool()> print, QWidget* parent = nullptr);
    ~PrintPreviewDialog() override;

    int currentPage() const { return m_page; }
    void setCurrentPage(int page);
    // How many times a page was painted since the dialog opened.
    int pagesPainted() const;
    QToolButton* printButton() const { return m_print; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class PageView;
    void fitWidth(bool fit);
    void updateControls();

    const GridPrinter& m_printer;
    std::function<bool()> m_printAction;
    int m_page = 0;
    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QToolButton* m_first = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_last = nullptr;
    QToolButton* m_fitWidth = nullptr;
    QToolButton* m_print = nullptr;
};
