#pragma once

#include "numberformatsection.h"

#include <QString>
#include <QStringView>

#include <vector>

// Reads a number format code (as a workbook states it: `#,##0.00 "€";[Red]-#,##0.00 "€"`) into its
// sections, at most four: positive, negative, zero, text, or those the conditions pick.
class FormatCodeParser final
{
public:
    static std::vector<NumberFormatSection> parse(QStringView code);

private:
    explicit FormatCodeParser(QStringView code) : m_code(code) {}
    NumberFormatSection section();

    void literal(QStringView text);
    void bracket(QStringView inside);
    void placeholder(char c);
    void comma();
    void slash();
    void dateTime(char16_t letter);
    bool inDateTime() const;
    QChar at(qsizetype i) const { return i < m_code.size() ? m_code[i] : QChar(); }
    qsizetype runOf(char16_t letter) const;
    void settleMinutes();

    QStringView m_code;
    qsizetype m_i = 0;
    NumberFormatSection m_section;
    bool m_afterPoint = false;
    bool m_inExponent = false;
    bool m_inDenominator = false;
    bool m_percent = false;
};
