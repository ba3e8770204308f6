/*
 * Lists each folded three-byte piece of a text, oldest byte lowest; shorter texts give none.
 */
#include "trigrams.h"

void Trigrams::ofText(QByteArrayView text, std::vector<uint32_t>* trigrams)
{
    uint32_t piece = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        piece = (piece >> 8) | (uint32_t(uint8_t(fold(text[i]))) << 16);
        if (i >= 2)
            trigrams->push_back(piece);
    }
}
