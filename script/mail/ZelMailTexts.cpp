// ZelMail: the names of the SSL modes, SSL/TLS versions and TLS modes.
#include "script/mail/ZelMail.h"

#include <array>

namespace ZelMail {

namespace {

const std::array<const char *, 4> sslModeNames{"Unassigned", "Client", "Server", "Both"};
// The array positions are the stored values: version index 3 is "TLS 1.0", and tlsModeNames
// follows the order of kx::TTLSUse (tuNo 0 through tuExplicit 3).
const std::array<const char *, 6> sslVersionNames{"SSL 2", "SSL 23", "SSL 3", "TLS 1.0", "TLS 1.1", "TLS 1.2"};
const std::array<const char *, 4> tlsModeNames{"No", "Implicit", "Required", "Explicit"};

template <size_t N>
QString joinedNames(const std::array<const char *, N> &names)
{
    QStringList list;
    for (const char *name : names)
        list.append(QLatin1String(name));
    return list.join(QStringLiteral("\r\n"));
}

// The match is exact and case-sensitive; each caller chooses what is returned when no name
// matches.
template <size_t N>
int indexOfName(const std::array<const char *, N> &names, const QString &value, int notFound)
{
    for (size_t i = 0; i < N; ++i)
        if (value == QLatin1String(names[i]))
            return int(i);
    return notFound;
}

template <size_t N>
QString nameAt(const std::array<const char *, N> &names, int index, const QString &outside)
{
    if (index < 0 || size_t(index) >= N)
        return outside;
    return QLatin1String(names[size_t(index)]);
}

constexpr int latestVersion = 5; // "TLS 1.2"

} // namespace

QString GetSSLModesText() { return joinedNames(sslModeNames); }
QString GetSSLVersionsText() { return joinedNames(sslVersionNames); }
QString GetTLSModes() { return joinedNames(tlsModeNames); }

int SSLModeFromText(const QString &value) { return indexOfName(sslModeNames, value, 0); }
QString SSLModeToText(int sslMode) { return nameAt(sslModeNames, sslMode, QString()); }
// An unknown TLS mode text gives 1, "Implicit".
int TLSModeFromText(const QString &value) { return indexOfName(tlsModeNames, value, 1); }
QString TLSModeToText(int tlsMode) { return nameAt(tlsModeNames, tlsMode, QString()); }
QString SSLVersionToText(int sslVersion) { return nameAt(sslVersionNames, sslVersion, QStringLiteral("Unknown")); }

int SSLVersionFromText(const QString &versionName)
{
    const QString upper = versionName.toUpper();
    if (!upper.startsWith(QLatin1String("SSL")) && !upper.startsWith(QLatin1String("TLS")))
        return latestVersion;
    // "TLSv1.2", "tls 1.2" and "TLS1.2" all come to "TLS 1.2".
    const QString normalised = upper.left(3) + QLatin1Char(' ') + upper.mid(3).trimmed().remove(QLatin1Char('V'));
    return indexOfName(sslVersionNames, normalised, latestVersion);
}

} // namespace ZelMail
