/*
 * Keeps two sets of hash keys, one for protocols and one for top-level domains, filled from the
 * literal tables below. initLinkSets() hashes each table entry through linkSetKey(), and the two
 * isValid functions hash the lower-cased name in the same way, so both sides must agree on letter
 * case and on the bytes hashed. The tables are read only during that filling; afterwards each
 * question is a single set lookup.
 */
#include "ui/text/linksets.h"

#include "core/types.h"

#include <iterator>

namespace {

// Entries here and in the tables below must be in lower case: lookups lower-case the name they are
// given, so an entry with a capital would be keyed as a string no lookup asks for.
const char *const kProtocols[] = {"itmss", "http", "https", "ftp", "nv"};

// Two-letter country codes.
const char *const kCountryDomains[] = {
    "ac", "ad", "ae", "af", "ag", "ai", "al", "am", "an", "ao", "aq", "ar", "as", "at", "au", "aw",
    "ax", "az", "ba", "bb", "bd", "be", "bf", "bg", "bh", "bi", "bj", "bm", "bn", "bo", "br", "bs",
    "bt", "bv", "bw", "by", "bz", "ca", "cc", "cd", "cf", "cg", "ch", "ci", "ck", "cl", "cm", "cn",
    "co", "cr", "cu", "cv", "cx", "cy", "cz", "de", "dj", "dk", "dm", "do", "dz", "ec", "ee", "eg",
    "eh", "er", "es", "et", "eu", "fi", "fj", "fk", "fm", "fo", "fr", "ga", "gd", "ge", "gf", "gg",
    "gh", "gi", "gl", "gm", "gn", "gp", "gq", "gr", "gs", "gt", "gu", "gw", "gy", "hk", "hm", "hn",
    "hr", "ht", "hu", "id", "ie", "il", "im", "in", "io", "iq", "ir", "is", "it", "je", "jm", "jo",
    "jp", "ke", "kg", "kh", "ki", "km", "kn", "kp", "kr", "kw", "ky", "kz", "la", "lb", "lc", "li",
    "lk", "lr", "ls", "lt", "lu", "lv", "ly", "ma", "mc", "md", "me", "mg", "mh", "mk", "ml", "mm",
    "mn", "mo", "mp", "mq", "mr", "ms", "mt", "mu", "mv", "mw", "mx", "my", "mz", "na", "nc", "ne",
    "nf", "ng", "ni", "nl", "no", "np", "nr", "nu", "nz", "om", "pa", "pe", "pf", "pg", "ph", "pk",
    "pl", "pm", "pn", "pr", "ps", "pt", "pw", "py", "qa", "re", "ro", "ru", "rs", "rw", "sa", "sb",
    "sc", "sd", "se", "sg", "sh", "si", "sj", "sk", "sl", "sm", "sn", "so", "sr", "ss", "st", "su",
    "sv", "sx", "sy", "sz", "tc", "td", "tf", "tg", "th", "tj", "tk", "tl", "tm", "tn", "to", "tp",
    "tr", "tt", "tv", "tw", "tz", "ua", "ug", "uk", "um", "us", "uy", "uz", "va", "vc", "ve", "vg",
    "vi", "vn", "vu", "wf", "ws", "ye", "yt", "yu", "za", "zm", "zw",
};

// Generic names; "local" is the multicast-DNS pseudo-domain, so that a printer's name
// with ".local" is a link.
const char *const kGenericDomains[] = {
    "arpa", "aero", "asia", "biz",  "cat", "com", "coop",   "info", "int", "jobs", "mobi", "museum",
    "name", "net",  "org",  "post", "pro", "tel", "travel", "xxx",  "edu", "gov",  "mil",  "local",
};

// Internationalised country codes in their ASCII form.
const char *const kPunycodeDomains[] = {
    "xn--lgbbat1ad8j",
    "xn--54b7fta0cc",
    "xn--fiqs8s",
    "xn--fiqz9s",
    "xn--wgbh1c",
    "xn--node",
    "xn--j6w193g",
    "xn--h2brj9c",
    "xn--mgbbh1a71e",
    "xn--fpcrj9c3d",
    "xn--gecrj9c",
    "xn--s9brj9c",
    "xn--xkc2dl3a5ee0h",
    "xn--45brj9c",
    "xn--mgba3a4f16a",
    "xn--mgbayh7gpa",
    "xn--80ao21a",
    "xn--mgbx4cd0ab",
    "xn--l1acc",
    "xn--mgbc0a9azcg",
    "xn--mgb9awbf",
    "xn--mgbai9azgqp6j",
    "xn--ygbi2ammx",
    "xn--wgbl6a",
    "xn--p1ai",
    "xn--mgberp4a5d4ar",
    "xn--90a3ac",
    "xn--yfro4i67o",
    "xn--clchc0ea0b2g2a9gcd",
    "xn--3e0b707e",
    "xn--fzc2c9e2c",
    "xn--xkc2al3hye2a",
    "xn--mgbtf8fl",
    "xn--kprw13d",
    "xn--kpry57d",
    "xn--o3cw4h",
    "xn--pgbs0dh",
    "xn--j1amh",
    "xn--mgbaam7a8h",
    "xn--mgb2ddes",
    "xn--ogbpf8fl",
};

// The one internationalised code written in its own letters, Cyrillic "rf".
const char16_t kCyrillicDomain[] = u"\u0440\u0444";

// A local static is built on the first call, so the set exists even if another static initialiser
// asks for it. It stays empty until initLinkSets() fills it.
QSet<int> &protocolSet() {
    static QSet<int> set;
    return set;
}

QSet<int> &topDomainSet() {
    static QSet<int> set;
    return set;
}

// N is deduced from the array, so a table can grow without a count to update. The names are read
// as Latin-1, which is why the Cyrillic code cannot go through here.
template <size_t N>
void registerAll(QSet<int> &set, const char *const (&names)[N]) {
    for (const char *name : names) set.insert(linkSetKey(QString::fromLatin1(name)));
}

} // namespace

// The length passed is in bytes: "com" is hashed as 6 bytes, not 3. Case is left as it is, so
// "COM" and "com" are hashed as different strings.
int linkSetKey(const QString &name) {
    return hashCrc32(name.constData(), uint32(name.size()) * sizeof(QChar));
}

void initLinkSets() {
    QSet<int> &protocols = protocolSet();
    QSet<int> &domains = topDomainSet();
    // Both sets are filled in the same call, so one key in either shows that the work is done.
    if (!protocols.isEmpty() || !domains.isEmpty()) return;
    registerAll(protocols, kProtocols);
    registerAll(domains, kCountryDomains);
    registerAll(domains, kGenericDomains);
    registerAll(domains, kPunycodeDomains);
    // fromUtf16() is given no length and reads up to the literal's terminating zero, giving a name
    // of two characters.
    domains.insert(linkSetKey(QString::fromUtf16(kCyrillicDomain)));
}

// The reference is to the live set, so one taken before initLinkSets() sees the keys once they are
// added.
const QSet<int> &validProtocols() { return protocolSet(); }

const QSet<int> &validTopDomains() { return topDomainSet(); }

bool isValidProtocol(const QString &name) {
    return protocolSet().contains(linkSetKey(name.toLower()));
}

// The name is the bare label: "com" and "COM" both reach the listed key, while ".com" is hashed
// with its dot as another string.
bool isValidTopDomain(const QString &name) {
    return topDomainSet().contains(linkSetKey(name.toLower()));
}
