#pragma once

#include "xmlpart.h"

// The text of an <si> (a shared string) or an <is> (an inline string), followed tag by tag: its
// <t> pieces (with whatever they enclose), the phonetic guides (<rPh>) left out. It ends at the
// first end tag of the opening element's name. Called for every tag of the strings, so inline.
class XlsxRichText final
{
public:
    void begin(const char* opener)
    {
        m_opener = opener;
        m_phonetic = 0;
        m_textDepth = 0;
    }
    // Whether the characters now read are the text's.
    bool taking() const { return m_textDepth > 0; }
    void start(const char* name)
    {
        if (m_textDepth > 0)
            ++m_textDepth;
        else if (XmlPart::is(name, "rPh"))
            ++m_phonetic;
        else if (XmlPart::is(name, "t") && m_phonetic == 0)
            m_textDepth = 1;
    }
    // True when this ends the text.
    bool end(const char* name)
    {
        if (m_textDepth > 0) {
            --m_textDepth;
            return false;
        }
        if (XmlPart::is(name, "rPh"))
            --m_phonetic;
        else if (XmlPart::is(name, m_opener))
            return true;
        return false;
    }

private:
    const char* m_opener = "";
    int m_phonetic = 0;
    int m_textDepth = 0;
};
