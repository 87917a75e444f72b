// Arbitrary arguments for every routine of the script libraries ZelLib, ZelWin,
// ZelMail and LangLib, and arbitrary values for the mail component's properties,
// called from a script through the engine: texts with any characters, integers of
// any size, floating-point values, Booleans, nil, sets, arrays, string lists and
// version records, in any number. Nothing may crash, hang or leak; every failure is
// a script exception. Routines that reach outside the process are made harmless.
#include "FuzzLibraries.h"
#include "script/engine/KxsEngine.h"
#include "script/libs/LangLib.h"
#include "script/mail/ZelMail.h"

#include <QMetaProperty>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

struct Callee
{
    QString Name;
    int MinArgs = 0;
    int MaxArgs = 0;
    bool IsFunction = true;
};

// Every routine of the four libraries, in a fixed order.
const std::vector<Callee> &callees()
{
    // Built once on first use: each library is instantiated and its init fills a fresh symbol
    // table, and only the Native symbols are copied out, so the generated scripts can name them
    // after the libraries are gone.
    static const std::vector<Callee> list = [] {
        std::vector<Callee> out;
        std::unique_ptr<kxs::ScriptLibrary> libraries[] = {
            std::make_unique<kxs::TatZelLibLibrary>(), std::make_unique<kxs::TatZelWinLibrary>(),
            std::make_unique<ZelMail::TatZelMailLibrary>(), std::make_unique<LangLib::TLangLibLibrary>()};
        for (auto &library : libraries) {
            kxs::SymbolTable scope;
            library->init(scope);
            for (const kxs::Symbol &s : scope.symbols())
                if (s.Kind == kxs::SymKind::Native)
                    out.push_back({s.N->Name, s.N->MinArgs, s.N->MaxArgs, s.N->IsFunction});
        }
        // Sorting by name fixes the order, so the same input bytes pick the same routine on every
        // run, whatever order the symbol tables list them in.
        std::sort(out.begin(), out.end(), [](const Callee &a, const Callee &b) { return a.Name < b.Name; });
        return out;
    }();
    return list;
}

// Starting at propertyOffset keeps only the properties TzelEMail declares itself, leaving out
// those inherited from its base classes.
QStringList mailProperties()
{
    QStringList names;
    const QMetaObject &meta = kx::TzelEMail::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names.append(QString::fromLatin1(meta.property(i).name()));
    return names;
}

// Hands out input bytes front to back; once they run out, byte returns 0, so script generation
// never reads past the data and simply goes on with zeros.
class Reader
{
public:
    Reader(const uint8_t *data, size_t size) : m_p(data), m_n(size) {}
    bool empty() const { return m_n == 0; }
    uint8_t byte()
    {
        if (m_n == 0)
            return 0;
        --m_n;
        return *m_p++;
    }
    // Big-endian: the first byte read ends up in the top eight bits, and bytes missing at the end
    // count as 0.
    std::uint64_t word()
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = v << 8 | byte();
        return v;
    }

private:
    const uint8_t *m_p;
    size_t m_n;
};

// A script expression for one argument.
QString argument(Reader &in, int slot, QString &assignments)
{
    const QString var = QStringLiteral("V%1").arg(slot);
    QString literal;
    // Twelve kinds; L, P, A and U are the script's own variables and are passed as they stand,
    // with no assignment line.
    switch (in.byte() % 12) {
    case 0: literal = QString::number(int(std::int8_t(in.byte()))); break;
    case 1:
        // Clearing the sign bit first keeps the negation in range: a word of all ones gives
        // 0x7FFFFFFFFFFFFFFF, then a sign from the next byte.
        literal = QString::number(std::int64_t(in.word() & 0x7FFFFFFFFFFFFFFFull) * ((in.byte() & 1) ? -1 : 1));
        break;
    case 2: {
        const std::uint64_t bits = in.word();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        // A non-finite bit pattern has no literal and becomes 0.5; an integral result such as "3"
        // gets ".0", so the literal still reads as a floating-point value.
        literal = std::isfinite(d) ? QString::number(d, 'g', 17) : QStringLiteral("0.5");
        if (!literal.contains(u'.') && !literal.contains(u'e'))
            literal += QStringLiteral(".0");
        break;
    }
    case 3: {
        const int length = in.byte() % 24;
        for (int i = 0; i < length; ++i) {
            // A character code of 8 or 16 bits, the high bit of the second byte deciding whether a
            // third supplies the upper eight; the "#n" codes run together into one string, and an
            // empty run becomes ''.
            const unsigned code = unsigned(in.byte()) | (in.byte() & 0x80 ? unsigned(in.byte()) << 8 : 0u);
            literal += QStringLiteral("#%1").arg(code == 0 && i == 0 ? 48 : code);
        }
        if (literal.isEmpty())
            literal = QStringLiteral("''");
        break;
    }
    case 4: literal = in.byte() & 1 ? QStringLiteral("True") : QStringLiteral("False"); break;
    case 5: literal = QStringLiteral("nil"); break;
    case 6: return QStringLiteral("L");
    case 7: return QStringLiteral("P");
    case 8: return QStringLiteral("A");
    case 9: literal = QStringLiteral("[%1, %2]").arg(in.byte() % 64).arg(in.byte() % 64); break;
    case 10: literal = QStringLiteral("Null"); break;
    default: return QStringLiteral("U");
    }
    assignments += QStringLiteral("  ") + var + QStringLiteral(" := ") + literal + QStringLiteral(";\n");
    return var;
}

QString script(Reader &in)
{
    QString body;
    const std::vector<Callee> &all = callees();
    static const QStringList properties = mailProperties();
    // At most eight calls; each sits in its own try/except, so one raising call does not stop the
    // rest.
    for (int call = 0; call < 8 && !in.empty(); ++call) {
        const unsigned pick = unsigned(in.byte()) << 8 | in.byte();
        QString assignments;
        QString statement;
        // One pick value in size+1 goes to the mail component, e.g. with 300 routines any pick
        // whose remainder by 301 is 300.
        if (pick % (all.size() + 1) == all.size()) {
            const QString property = properties[qsizetype(in.byte() % properties.size())];
            const QString value = argument(in, 0, assignments);
            // The setter runs first and the getter reads the value back; finally frees the
            // component even when either one raises.
            statement = QStringLiteral("M := TzelEMail.Create(nil); try M.%1 := %2; R := M.%1; finally M.Free; end;")
                            .arg(property, value);
        } else {
            const Callee &c = all[pick % all.size()];
            // The count may go one past MaxArgs, and one below MinArgs when a byte is 0 mod 16:
            // with MinArgs 1 and MaxArgs 2, span 3 gives 1 to 3, or 0 to 2.
            const int span = c.MaxArgs - c.MinArgs + 2;
            const int count = std::max(0, c.MinArgs + int(in.byte() % unsigned(span)) - (in.byte() % 16 == 0 ? 1 : 0));
            QStringList args;
            for (int i = 0; i < count; ++i)
                args.append(argument(in, i, assignments));
            const QString callText =
                c.Name + (args.isEmpty() ? QString() : u'(' + args.join(QStringLiteral(", ")) + u')');
            // Only functions are assigned to R; a procedure stands alone as a statement.
            statement = c.IsFunction ? QStringLiteral("R := ") + callText + u';' : callText + u';';
        }
        body += QStringLiteral("  try\n") + assignments + QStringLiteral("  ") + statement
                + QStringLiteral("\n  except\n  end;\n");
    }
    // The prologue gives the shared variables a value first: L two lines, P a version, A three
    // elements. L is freed at the end.
    return QStringLiteral("uses ZelLib, ZelWin, ZelMail, LangLib;\n"
                          "var V0, V1, V2, V3, V4, V5, V6, R, U: Variant; L: TStringList; P: TProductVersion;\n"
                          "  A: array of Integer; M: TzelEMail;\n"
                          "begin\n"
                          "  L := TStringList.Create; L.Add('Name=1'); L.Add('');\n"
                          "  P := StrToProdVersion('1.2.3.4');\n"
                          "  SetLength(A, 3);\n")
           + body + QStringLiteral("  L.Free;\nend.\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (kxfuzz::registerHarmlessLibraries(), true);
    (void)registered;
    Reader in(data, size);
    kxs::Engine engine;
    engine.setOutput([](const QString &) {});
    // The step and time budgets stop endless loops by raising the ScriptError caught below.
    engine.setStepBudget(20000);
    engine.setTimeBudget(2000);
    engine.setSource(script(in), QStringLiteral("fuzz.pas"));
    try {
        engine.runMain();
    } catch (const kxs::ScriptError &) {
        // compile errors (a procedure's result used, a wrong argument count) and the budget
    }
    return 0;
}
