#include "html_animation.h"

#include "error.h"
#include "html_writer.h"

namespace {

// The frames' data is held whole until the page is written; past this the animation is refused
// rather than taking the machine's memory.
constexpr qsizetype kMaxFrameBytes = qsizetype(512) << 20;

// Unchanged cells between two changed runs are sent again when that is shorter than a new run.
constexpr int kGapWorthARun = 4;

TColor BackgroundAt(const TBackgroundRows &backgrounds, size_t row, size_t column)
{
    if (row >= backgrounds.size() || column >= backgrounds[row].size())
        return kNoBackground;
    return backgrounds[row][column];
}

// A script string of ASCII alone, whatever the cells hold: the page stays readable in any code
// page, and nothing in it can close the script element.
void AppendScriptChar(QByteArray &out, char32_t ch)
{
    if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF)
        ch = 0xFFFD;
    const auto unit = [&](unsigned value) { out += "\\u" + QByteArray::number(value, 16).rightJustified(4, '0'); };
    if (ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\' && ch != '<' && ch != '>' && ch != '&')
        out += char(ch);
    else if (ch < 0x10000)
        unit(unsigned(ch));
    else {
        unit(0xD800 + ((unsigned(ch) - 0x10000) >> 10));
        unit(0xDC00 + ((unsigned(ch) - 0x10000) & 0x3FF));
    }
}

QByteArray ScriptString(const QByteArray &ascii)
{
    QByteArray out = "\"";
    for (const char c : ascii)
        AppendScriptChar(out, char32_t(quint8(c)));
    return out + "\"";
}

QByteArray Hex(TColor color)
{
    return ColorToHtml(color).toLatin1();
}

// What a browser does with the page's script: each frame is applied to a grid of cells (a whole
// frame replaces it, its row count first), the text block is drawn again from the grid in the still page's own tags,
// and the next frame follows after the delay of the one shown. The first frame is on the page.
constexpr char kPlayer[] = R"(
var t=document.getElementsByTagName("TT")[0],g=[],f=0,l=0;
function a(d){if(d[1])g=[],g.length=d[1];for(var i=2;i<d.length;i++){var r=d[i],w=g[r[0]]||(g[r[0]]=[]),c=Array.from(r[2]),k=0,s=0;
for(var j=0;j<r[3].length;j++){var v=r[3][j],n=v<0?-v:1;if(v>=0)s=v;while(n--){w[r[1]+k]=[c[k],s];k++;}}}}
function e(c){return c=="&"?"&amp;":c=="<"?"&lt;":c==">"?"&gt;":c=="\""?"&quot;":c;}
function h(){var o="\n";for(var y=0;y<g.length;y++){var w=g[y]||[],s=-1;for(var x=0;x<w.length;x++){
if(w[x][1]!=s){if(s>=0)o+=S[s][1];s=w[x][1];o+=S[s][0];}o+=e(w[x][0]);}if(s>=0)o+=S[s][1];o+="\n";}t.innerHTML=o+"    ";}
function n(){setTimeout(function(){if(++f==F.length){if(P&&++l>=P)return;f=0;}a(F[f]);h();n();},F[f][0]);}
if(t&&F.length>1){a(F[0]);n();}
)";

} // namespace

int THtmlAnimation::StyleOf(const TCell &cell, TColor background)
{
    const int flags = cell.Style.Bits();
    const TStyle style{cell.Color(), background, flags};
    if (const auto known = StyleIds.constFind(style); known != StyleIds.constEnd())
        return *known;
    // The still page's tags: the colour and background on one FONT tag, the styles inside it.
    QByteArray open = "<FONT COLOR=\"" + Hex(style.Color) + "\"";
    if (background != kNoBackground)
        open += " STYLE=\"background-color:" + Hex(background) + "\"";
    open += ">";
    QByteArray close;
    for (const auto &[flag, tag] : {std::pair{TCellStyle::Bold, "B"}, {TCellStyle::Underline, "U"},
                                    {TCellStyle::Italic, "I"}, {TCellStyle::StrikeOut, "S"}})
        if (cell.Style.Has(flag)) {
            open += QByteArray("<") + tag + ">";
            close.prepend(QByteArray("</") + tag + ">");
        }
    close += "</FONT>";
    const int id = int(StyleIds.size());
    StyleIds.insert(style, id);
    Styles += (id > 0 ? "," : "") + ("[" + ScriptString(open) + "," + ScriptString(close) + "]");
    return id;
}

// One run of cells: its row and first column, its characters, and its styles, each run of one
// style given as its id followed by minus the number of cells more that share it.
void THtmlAnimation::AddRun(int row, int first, int end, const TRows &rows, const TBackgroundRows &backgrounds)
{
    const TRow &cells = rows[size_t(row)];
    QByteArray text;
    QByteArray styles;
    int last = -1;
    int repeats = 0;
    const auto flush = [&] {
        if (repeats > 0)
            styles += "," + QByteArray::number(-repeats);
        repeats = 0;
    };
    for (int column = first; column < end; ++column) {
        AppendScriptChar(text, cells[size_t(column)].Ch);
        const int style = StyleOf(cells[size_t(column)], BackgroundAt(backgrounds, size_t(row), size_t(column)));
        if (style == last) {
            ++repeats;
            continue;
        }
        flush();
        styles += (styles.isEmpty() ? "" : ",") + QByteArray::number(style);
        last = style;
    }
    flush();
    Frames += ",[" + QByteArray::number(row) + "," + QByteArray::number(first) + ",\"" + text + "\",[" + styles + "]]";
}

void THtmlAnimation::Add(const TRows &rows, const TBackgroundRows &backgrounds, int delayMs)
{
    const bool sameShape = FrameCount > 0 && rows.size() == Shown.size() &&
                           std::equal(rows.begin(), rows.end(), Shown.begin(),
                                      [](const TRow &a, const TRow &b) { return a.size() == b.size(); });
    Frames += (FrameCount > 0 ? ",\r\n[" : "[") + QByteArray::number(std::max(0, delayMs)) + "," + QByteArray::number(sameShape ? 0 : qsizetype(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        const int width = int(rows[size_t(row)].size());
        const auto changed = [&](int column) {
            return !sameShape || rows[size_t(row)][size_t(column)] != Shown[size_t(row)][size_t(column)] ||
                   BackgroundAt(backgrounds, size_t(row), size_t(column)) !=
                       BackgroundAt(ShownBackgrounds, size_t(row), size_t(column));
        };
        for (int column = 0; column < width;) {
            if (!changed(column)) {
                ++column;
                continue;
            }
            int end = column + 1;
            for (int gap = 0; end + gap < width && gap <= kGapWorthARun;)
                if (changed(end + gap)) {
                    end += gap + 1;
                    gap = 0;
                } else {
                    ++gap;
                }
            AddRun(row, column, end, rows, backgrounds);
            column = end;
        }
    }
    Frames += "]";
    if (Frames.size() + Styles.size() > kMaxFrameBytes)
        throw TError(QStringLiteral("The animation's page would take more than %1 MiB").arg(kMaxFrameBytes >> 20));
    if (FrameCount == 0) {
        FirstRows = rows;
        FirstBackgrounds = backgrounds;
    }
    Shown = rows;
    ShownBackgrounds = backgrounds;
    ++FrameCount;
}

QByteArray THtmlAnimation::Script() const
{
    return "    <SCRIPT>\r\n(function(){\r\nvar S=[" + Styles + "],\r\nF=[" + Frames + "],\r\nP=" +
           QByteArray::number(Plays) + ";" + QByteArray(kPlayer).replace("\n", "\r\n") + "})();\r\n    </SCRIPT>\r\n";
}

QByteArray THtmlAnimation::Page(const QString &title, TColor bgColor, const QString &background,
                                const QString &faceName, const QDateTime &created) const
{
    if (FrameCount == 0)
        throw TError(QStringLiteral("The animation has no frames"));
    return HtmlPage(FirstRows, title, bgColor, background, faceName, created, FirstBackgrounds, Script());
}
