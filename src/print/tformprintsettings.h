#pragma once

#include "printoptions.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;

namespace Ui {
class TFormPrintSettings;
}

// The "Print Settings" dialog of File > Print Settings...: borders, general, fonts, date and time,
// title (with header and footer), pages, margins, spacing and orientation, lengths in millimetres.
// It edits a copy of the print choices; the caller takes them on OK. Preview shows the pages as
// the choices on screen would print them.
class TFormPrintSettings final : public QDialog
{
    Q_OBJECT

public:
    explicit TFormPrintSettings(QWidget* parent = nullptr);
    ~TFormPrintSettings() override;

    void setOptions(const PrintOptions& options);
    // The choices as the controls show them.
    PrintOptions options() const;

    // What Preview does with the choices shown.
    void setPreview(std::function<void(const PrintOptions&)> preview) { m_preview = std::move(preview); }

    Ui::TFormPrintSettings& ui() { return *m_ui; }

    void cmdPreviewClick();
    void cmdDefaultsClick();

private:
    void chooseFont(QFont& font, QLabel* label, const QString& title);
    static void showFont(QLabel* label, const QFont& font);

    std::unique_ptr<Ui::TFormPrintSettings> m_ui;
    // The fonts live here between the font dialog and OK; labels only describe them.
    QFont m_gridFont;
    QFont m_captionFont;
    QFont m_headerFont;
    QFont m_titleFont;
    std::function<void(const PrintOptions&)> m_preview;
};
