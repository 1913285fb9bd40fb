#include "core/phonenumbers.h"

#include <QHash>

namespace {

// A calling code of `length` digits and value `value` as one key.
int phoneCodeKey(int length, int value) { return length * 10000 + value; }

// Calling code -> the group lengths of the national number after it.
const QHash<int, QVector<int>> &phoneGroupTable() {
    static const QHash<int, QVector<int>> table = [] {
        struct Row {
            QVector<int> groups;
            const char *codes;
        };
        const Row rows[] = {
            {{},
             "43 52 54 60 62 64 82 84 95 230 231 233 234 265 352 358 359 372 382 385 386 387 389 "
             "420 421 423 500 501 506 508 509 590 592 593 594 596 599 670 672 674 675 676 677 678 "
             "679 680 681 682 683 685 686 687 688 689 690 691 692 850 852 853 855 856 880 886 960 "
             "961 963 966 974 975 976 977 992 995 996"},
            {{3, 4},
             "220 238 245 246 269 297 354 597 673 1242 1246 1264 1268 1284 1440 1441 1445 1473 "
             "1649 1664 1670 1671 1684 1721 1758 1767 1784 1868 1869 1876"},
            {{2, 3, 4},
             "20 27 36 41 46 48 94 211 212 218 221 242 243 249 251 255 256 258 260 263 264 353 355 "
             "375 381 971 972"},
            {{4, 4}, "45 47 53 65 222 223 237 268 350 357 377 503 504 505 507 598 965 968 973"},
            {{3, 3, 3}, "34 40 51 61 93 224 240 244 250 254 262 595 967"},
            {{2, 3, 3}, "216 225 228 229 232 252 266 267 373 374"},
            {{3, 3, 4}, "1 39 57 58 63 90 92 98 378 964"},
            {{2, 2, 2, 2}, "226 227 235 236 253 356"},
            {{1, 4, 4}, "56 66 351 962"},
            {{3, 3}, "298 299"},
            {{3, 5}, "370 371"},
            {{1, 3, 4}, "502 591"},
            {{2, 4, 4}, "30 81"},
            {{1, 2, 2, 2}, "241 248"},
            {{2, 3, 2, 2}, "380 994"},
            {{3, 2, 2, 2}, "32 213"},
            {{1, 2, 2, 2, 2}, "31 33"},
            {{4}, "247"},
            {{2, 3}, "290"},
            {{2, 5}, "239"},
            {{2, 6}, "993"},
            {{2, 7}, "998"},
            {{3, 8}, "49"},
            {{4, 6}, "44"},
            {{5, 5}, "91"},
            {{1, 3, 3}, "291"},
            {{2, 2, 2}, "376"},
            {{2, 2, 4}, "257"},
            {{2, 5, 4}, "55"},
            {{3, 2, 4}, "970"},
            {{3, 4, 4}, "86"},
            {{2, 2, 3, 2}, "261"},
            {{3, 3, 2, 2}, "7"},
        };
        QHash<int, QVector<int>> result;
        for (const Row &row : rows) {
            for (const QString &code :
                 QString::fromLatin1(row.codes).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                result.insert(phoneCodeKey(code.size(), code.toInt()), row.groups);
            }
        }
        return result;
    }();
    return table;
}

} // namespace

QVector<int> phoneNumberParse(const QString &number) {
    const QHash<int, QVector<int>> &table = phoneGroupTable();
    // The values of the first one to four characters, as long as they are digits.
    int prefixes[5] = {0, 0, 0, 0, 0};
    int digits = 0;
    while (digits < 4 && digits < number.size()) {
        const QChar c = number.at(digits);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        prefixes[digits + 1] = prefixes[digits] * 10 + (c.unicode() - '0');
        ++digits;
    }
    for (int length = digits; length > 0; --length) {
        const auto found = table.constFind(phoneCodeKey(length, prefixes[length]));
        if (found == table.cend()) continue;
        QVector<int> result;
        result.reserve(found->size() + 1);
        result.push_back(length);
        result += *found;
        return result;
    }
    return QVector<int>();
}
