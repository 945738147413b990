/*
 * Keeps the converter's options in one table and derives five texts from it: the help, the manual
 * page and the completions for bash, zsh and fish. The table is built once, on first use, and each
 * generator walks its groups and options in table order, so a changed entry reaches all five. What
 * differs is the quoting: each output language has its own helpers, which escape an entry's text
 * before it is joined to the syntax around it. Nothing is printed or parsed here; the functions
 * return strings.
 */
#include "option_table.h"

#include "convert_options.h"

namespace {

// Shared by the help, which wraps it, and the manual page, which escapes it for roff. Like
// ExitStatus it is set up during static initialisation, so the functions that use the two must not
// be called from another file's static initialiser, which might run earlier.
const QString Summary = QStringLiteral(
    "Turns pictures into text art with the engine and writers of Skribly. It reads BMP, PNG, JPEG, GIF, WebP, "
    "TIFF, AVIF, HEIC/HEIF, JPEG XL, SVG, ICO, TGA, PBM/PGM/PPM, XBM and XPM pictures, turned upright as "
    "their Exif orientation says. An animated GIF, WebP or PNG plays on a terminal and is recorded whole "
    "with --format cast, gif or apng; elsewhere its first frame is converted. A PICTURE of - is read from standard input, "
    "as is a picture piped in when none is named.");
// Carries no label of its own: the help puts "Exit status: " before it, the manual page a section
// heading.
const QString ExitStatus = QStringLiteral(
    "0 all converted, 1 a picture failed (the others are still converted), 2 bad usage.");

// The generators take entries apart, so their wording has rules. In a synopsis ", " separates
// spellings and the value's name is the last word. The text up to its first "; " must make sense
// alone, as it becomes the description in zsh and fish menus. The names list each spelling the
// completions offer; it is not derived from the synopsis, so the two are changed together. Words
// are joined with spaces inside quotes, so a word may hold neither a space nor a quote. No string
// may hold a line break, which would split a roff or shell line.
std::vector<TOptionGroup> BuildGroups()
{
    const TValueKind none = TValueKind::None, free = TValueKind::Free, file = TValueKind::File;
    return {
        {"Output",
         {
             {"--format KIND",
              "html, rtf, txt, ansi (text in colour for a terminal), png or svg (a picture of the text in its "
              "font, as the desktop program shows it), cast (an asciinema recording of the ansi text, every frame "
              "of an animation), or gif or apng (an animation of png pictures of the text, frame by frame); default: from the -o name's extension (.htm or .html, "
              ".rtf, .ans, .png, .svg, .cast), else txt, and ansi when standard output is a terminal",
              {"--format"}, TValueKind::Words, {"html", "rtf", "txt", "ansi", "png", "svg", "cast", "gif", "apng"}},
             {"-o FILE", "write the one picture's result to FILE ('-': standard output)", {"-o"}, file, {}},
             {"--output-dir DIR",
              "write each picture's result to DIR, named after the picture (.htm, .rtf, .txt, .ans, .png or .svg)",
              {"--output-dir"}, TValueKind::Directory, {}},
         },
         "Without -o or --output-dir the result goes to standard output; on a terminal it is ansi text that "
         "fits the terminal whole, its columns and all its rows but two (the command's and the next prompt's), "
         "and on a terminal of colour it is "
         "drawn in block elements shaped in two colours each (--symbols blocks --match shape)."},
        {"Terminal",
         {
             {"--colors KIND",
              "colours of ansi text: truecolor (24-bit), 256, 16 or none; default: those the terminal shows, "
              "from COLORTERM, from asking the terminal when standard output is one that answers at once, "
              "else from TERM and the terminal database; none when NO_COLOR is set and not empty",
              {"--colors"}, TValueKind::Words, {"truecolor", "256", "16", "none"}},
             {"--invert",
              "light characters for a dark screen: each part of the picture gets the character whose ink "
              "matches its brightness",
              {"--invert"}, none, {}},
         },
         "Ansi text is in colour unless --mono or --colors none is given, or NO_COLOR is set and neither "
         "--color nor --colors is."},
        {"Adjustments (default: none, or those of the settings file)",
         {
             {"--brightness N", "lighten (1 to 100) or darken (-1 to -100) the picture before matching",
              {"--brightness"}, free, {}},
             {"--contrast N", "raise (1 to 100) or lower (-1 to -100) the picture's contrast before matching",
              {"--contrast"}, free, {}},
             {"--gamma G", "bend the picture's middle tones before matching: above 1 lightens them, below 1 "
              "darkens them (0.1 to 10)", {"--gamma"}, free, {}},
         },
         {}},
        {"Settings (default: those of a new Skribly, or of the settings file)",
         {
             {"--settings FILE",
              "take font, character set, colour mode, rendering, adjustments and HTML settings from a Skribly.cfg "
              "(the file is only read)",
              {"--settings"}, file, {}},
             {"--font NAME", "font face, for example \"Courier New\"", {"--font"}, free, {}},
             {"--size POINTS", "font size in points", {"--size"}, free, {}},
             {"--chars TEXT", "the character set, lightest first", {"--chars"}, free, {}},
             {"--symbols SET",
              "a set of symbols as the character set: ascii (the 95 printable characters), blocks (halves, "
              "quadrants, eighths and shades), braille (the 256 patterns), sextants (2 x 3 cells) or octants "
              "(2 x 4 cells)",
              {"--symbols"}, TValueKind::Words, {"ascii", "blocks", "braille", "sextants", "octants"}},
             {"--slot N", "the character set of slot N (0 to 10) of the settings file", {"--slot"}, free, {}},
             {"--color, --mono", "colour each character with its part of the picture, or not",
              {"--color", "--mono"}, none, {}},
             {"--title TEXT", "title of the HTML page", {"--title"}, free, {}},
             {"--bgcolor #RRGGBB", "background colour of the HTML page and the rich text", {"--bgcolor"}, free, {}},
             {"--background TEXT", "background picture of the HTML page", {"--background"}, free, {}},
         },
         {}},
        {"Rendering (default: the classic one, or that of the settings file)",
         {
             {"--match KIND",
              "classic: choose each character by its tone alone; detail: also by where its ink lies in the cell; "
              "shape: choose each character with a pair of colours, ink and background, that show its part of "
              "the picture best",
              {"--match"}, TValueKind::Words, {"classic", "detail", "shape"}},
             {"--dither KIND", "none, or diffusion: carry each character's tone error on to its neighbours",
              {"--dither"}, TValueKind::Words, {"none", "diffusion"}},
             {"--cells", "colour each character's background with its part of the picture", {"--cells"}, none, {}},
         },
         {}},
        {"Size",
         {
             {"--columns N", "scale the picture first so that each row has N characters", {"--columns"}, free, {}},
             {"--rows N", "scale the picture first to N rows of characters", {"--rows"}, free, {}},
             {"--fit COLSxROWS", "scale the picture first to the largest size that fits in COLS x ROWS characters",
              {"--fit"}, free, {}},
         },
         "The other side follows, so that the text shown in its font keeps the picture's proportions. "
         "Without these options a picture is converted at its own size, as in the desktop program."},
        {"Animation",
         {
             {"--animate WHEN",
              "on (default): an animated GIF or WebP shown on a terminal plays in place, looping until Ctrl+C; "
              "off: its first frame as a still, as through a pipe",
              {"--animate"}, TValueKind::Words, {"on", "off"}},
             {"--loops N", "play or record the animation N times (default: until stopped; a recording once)",
              {"--loops"}, free, {}},
             {"--duration SECONDS", "play or record the animation for SECONDS", {"--duration"}, free, {}},
             {"--speed X", "play at X times the animation's own speed, or at a rate such as 12fps",
              {"--speed"}, free, {}},
             {"--frames",
              "write each frame of an animation to a file of its own in the --output-dir folder, named after "
              "the picture and the frame's number (cat-0001.txt, cat-0002.txt ...), in any format",
              {"--frames"}, none, {}},
         },
         "Frame after frame a cell keeps its character and colours where its part of the picture barely "
         "changed, so that a still background stays still; only the cells that change are drawn again. "
         "--format html of an animation writes one page that plays it with a script of its own (the first "
         "frame where scripts are off). A picture that fits the terminal follows it when its size changes."},
        {"Other",
         {
             {"-j, --jobs N", "convert N pictures at once, or an animation on N threads (default: one per core)",
              {"-j", "--jobs"}, free, {}},
             {"-h, --help", "show this text", {"-h", "--help"}, none, {}},
             {"--version", "show the version", {"--version"}, none, {}},
         },
         {}},
    };
}

// Breaks the text into lines of at most `width` characters, each after `indent`.
QString Wrapped(const QString &text, int indent, int width)
{
    // The width leaves out the indent, so callers subtract it themselves. Runs of spaces shrink to
    // one, and an empty text gives an empty result without a line end.
    QString result;
    QString line;
    for (const QString &word : text.split(' ', Qt::SkipEmptyParts)) {
        // The 1 is the space before the word: at width 54, a line of 50 takes a word of 3 (50 + 1
        // + 3 = 54), while a word of 4 starts a new line. The test for an empty line lets a word
        // longer than the width stand alone, uncut, without a blank line before it.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            result += QString(indent, ' ') + line + '\n';
            line.clear();
        }
        line += (line.isEmpty() ? "" : " ") + word;
    }
    // The loop writes a line only when the next word does not fit, so the last one is still
    // pending here.
    if (!line.isEmpty())
        result += QString(indent, ' ') + line + '\n';
    return result;
}

// The widest help line, indent included; option texts start after 25 columns, which leaves them 79
// - 25 = 54.
constexpr int HelpWidth = 79;
constexpr int TextColumn = 25;

QString HelpEntry(const TOptionDoc &option)
{
    // Every line comes back with 25 spaces in front. When the synopsis is short enough, the first
    // line's spaces are cut off and the padded synopsis takes their place.
    QString text = Wrapped(option.Text, TextColumn, HelpWidth - TextColumn);
    const QString synopsis = "  " + option.Synopsis;
    // At most 23 characters share the line with the text, so at least two spaces part them.
    // "--duration SECONDS" is 20 with its margin and gets 5 spaces; a synopsis of 24 would go on a
    // line of its own.
    if (synopsis.size() < TextColumn - 1)
        return synopsis.leftJustified(TextColumn) + text.mid(TextColumn);
    return synopsis + '\n' + text;
}

// Text for roff: backslashes and hyphens escaped, and no line that starts as a request.
QString Roff(QString text)
{
    // Backslashes go first, or those added before hyphens would be escaped again. "--fit" becomes
    // "\-\-fit"; a bare hyphen may be set as a typographic one, which cannot be copied into a
    // shell.
    text.replace('\\', "\\e").replace('-', "\\-");
    // Only the start of the text is tested, which is enough as long as the text is a single line.
    // The zero-width "\&" is added after the escaping, so its own backslash stays as it is.
    if (text.startsWith('.') || text.startsWith('\''))
        text.prepend("\\&");
    return text;
}

// Sets names in bold and values in italics: "-j, --jobs N" is split into "-j", all bold, and
// "--jobs N", with "--jobs" bold and "N" italic. Each part goes through Roff before the font codes
// are put around it, because Roff would escape their backslashes as well.
QString ManSynopsis(const QString &synopsis)
{
    QStringList parts;
    for (const QString &piece : synopsis.split(", ")) {
        const qsizetype space = piece.indexOf(' ');
        parts << (space < 0 ? "\\fB" + Roff(piece) + "\\fR"
                            : "\\fB" + Roff(piece.left(space)) + "\\fR \\fI" + Roff(piece.mid(space + 1)) + "\\fR");
    }
    return parts.join(", ");
}

} // namespace

// The reference stays good for the rest of the run, and the first call may come from any thread,
// since a local static is initialised only once.
const std::vector<TOptionGroup> &ConvertOptionGroups()
{
    static const std::vector<TOptionGroup> groups = BuildGroups();
    return groups;
}

QString ConvertHelpText()
{
    // The summary and the exit status have no indent and use all 79 columns; a group's note is
    // indented by 2 and gets 77.
    QString text = "Usage: skribly-convert [options] PICTURE...\n" + Wrapped(Summary, 0, HelpWidth);
    for (const TOptionGroup &group : ConvertOptionGroups()) {
        text += '\n' + group.Title + ":\n";
        for (const TOptionDoc &option : group.Options)
            text += HelpEntry(option);
        if (!group.Note.isEmpty())
            text += Wrapped(group.Note, 2, HelpWidth - 2);
    }
    return text + '\n' + Wrapped("Exit status: " + ExitStatus, 0, HelpWidth);
}

QString ConvertManPage()
{
    // The version text is trimmed because a line break inside the quotes would cut the .TH request
    // short.
    QString page = ".TH SKRIBLY\\-CONVERT 1 \"\" \"" + Roff(ConvertVersionText().trimmed()) + "\" \"User Commands\"\n"
                   ".SH NAME\nskribly\\-convert \\- turn pictures into text art\n"
                   ".SH SYNOPSIS\n.B skribly\\-convert\n[\\fIoptions\\fR] \\fIPICTURE\\fR...\n"
                   ".SH DESCRIPTION\n" +
                   Roff(Summary) + "\n.SH OPTIONS\n";
    for (const TOptionGroup &group : ConvertOptionGroups()) {
        page += ".SS " + Roff(group.Title) + "\n";
        // .TP takes the next line as the tag and what follows as the indented body, so synopsis
        // and text must be one line each.
        for (const TOptionDoc &option : group.Options)
            page += ".TP\n" + ManSynopsis(option.Synopsis) + '\n' + Roff(option.Text) + '\n';
        // .PP ends the indent of the last option, so that the note reads as belonging to the whole
        // group.
        if (!group.Note.isEmpty())
            page += ".PP\n" + Roff(group.Note) + '\n';
    }
    return page + ".SH EXIT STATUS\n" + Roff(ExitStatus) +
           "\n.SH ENVIRONMENT\n"
           ".TP\n.B COLORTERM\n\\fBtruecolor\\fR or \\fB24bit\\fR: ansi text in 24-bit colour.\n"
           ".TP\n.B TERM\nnames the terminal, whose colours the terminal database knows: 256 colours or 16, none "
           "when it is \\fBdumb\\fR or has none; for a name it does not know, 256 when it holds \\fB256color\\fR, "
           "24-bit when it holds \\fBdirect\\fR, else 16. A terminal that answers at once when asked whether it "
           "takes 24-bit colour is asked first, and only when standard output is that terminal (never the Linux "
           "console, which would show the question).\n"
           ".TP\n.B NO_COLOR\nset and not empty: ansi text without colour, unless \\fB\\-\\-color\\fR or "
           "\\fB\\-\\-colors\\fR is given.\n"
           ".TP\n.BR COLUMNS \", \" LINES\nthe terminal's size, where the terminal does not know it.\n"
           ".TP\n.B QT_QPA_PLATFORM\nthe platform that draws the glyphs; \\fBoffscreen\\fR when unset.\n"
           ".SH SEE ALSO\n.BR skribly (1)\n";
}

// Builds a shell function that looks at the previous word first: if it is an option that takes a
// value, its case arm completes that value and returns. Otherwise a word that starts with "-" is
// completed from all option names, and any other from file names.
QString ConvertBashCompletion()
{
    QStringList names;
    QString cases;
    for (const TOptionGroup &group : ConvertOptionGroups()) {
        for (const TOptionDoc &option : group.Options) {
            names += option.Names;
            // All spellings share one arm: "-j" and "--jobs" give the pattern "-j|--jobs".
            const QString pattern = option.Names.join('|');
            switch (option.Value) {
            // No arm, so the word after such an option is completed like any other word.
            case TValueKind::None:
                break;
            case TValueKind::Free:
                // Returns without suggestions; without this arm the script would go on to offer
                // file names for a number or a title.
                cases += "        " + pattern + ") return ;;\n";
                break;
            case TValueKind::File:
                cases += "        " + pattern + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
                break;
            case TValueKind::Directory:
                cases += "        " + pattern + ") COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
                break;
            case TValueKind::Words:
                // For --animate the arm offers 'on off', filtered by what has been typed so far.
                cases += "        " + pattern + ") COMPREPLY=($(compgen -W '" + option.Words.join(' ') +
                         "' -- \"$cur\")); return ;;\n";
                break;
            }
        }
    }
    return "# bash completion for skribly-convert\n"
           "_skribly_convert()\n{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    case $prev in\n" +
           cases +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W '" +
           names.join(' ') +
           "' -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -F _skribly_convert skribly-convert\n";
}

namespace {

// What an entry does, short enough for a completion menu: its text up to the first "; ".
QString ShortText(const TOptionDoc &option)
{
    // For --match this gives "classic: choose each character by its tone alone"; a text without ";
    // " is used whole.
    return option.Text.section(QStringLiteral("; "), 0, 0);
}

// The name of an option's value, as the synopsis writes it ("KIND", "FILE").
QString ValueName(const TOptionDoc &option)
{
    // The last word of the synopsis: "-j, --jobs N" gives "n". For an option without a value it
    // would be the option's own name, so ZshAction asks only for the kinds that take one.
    return option.Synopsis.section(' ', -1).toLower();
}

QString ZshQuoted(QString text)
{
    // Nothing can be escaped inside the shell's single quotes, so each quote closes the string,
    // adds an escaped quote and opens it again: picture's becomes 'picture'\''s'.
    return "'" + text.replace('\'', "'\\''") + "'";
}

// The tail of an _arguments spec, ":message:action", where the message names the value and the
// action completes it. An option without a value gets an empty tail, which tells zsh that nothing
// follows.
QString ZshAction(const TOptionDoc &option)
{
    switch (option.Value) {
    case TValueKind::None:
        break;
    case TValueKind::Free:
        // The lone space after the second colon is an action of its own: zsh shows the message and
        // offers no matches.
        return ':' + ValueName(option) + ": ";
    case TValueKind::File:
        return ':' + ValueName(option) + ":_files";
    case TValueKind::Directory:
        return ':' + ValueName(option) + ":_files -/";
    case TValueKind::Words:
        return ':' + ValueName(option) + ":(" + option.Words.join(' ') + ')';
    }
    return {};
}

// A short option's value may follow in the same word or the next; a long one's after "=" or in
// the next word, as the parser takes them.
QString ZshSpec(const TOptionDoc &option, const QString &name)
{
    QString description = ShortText(option);
    // Brackets would end the description early and colons would separate fields, so they are
    // escaped, after the backslashes, which would otherwise be doubled. This is the spec's own
    // escaping; the shell quoting below goes over the result.
    description.replace('\\', "\\\\").replace('[', "\\[").replace(']', "\\]").replace(':', "\\:");
    const QString takes = option.Value == TValueKind::None ? "" : name.startsWith("--") ? "=" : "+";
    // Once one spelling is on the line, zsh stops offering the others. This covers -j with --jobs,
    // and also --color with --mono, which share an entry though they mean opposite things.
    const QString excluded = option.Names.size() > 1 ? '(' + option.Names.join(' ') + ')' : QString();
    // The entry for -j comes out as '(-j --jobs)-j+[convert N pictures at once, ...]:n: '. The
    // quotes go around the finished spec, so they also cover quotes from the description.
    return ZshQuoted(excluded + name + takes + '[' + description + ']' + ZshAction(option));
}

QString FishQuoted(QString text)
{
    return "'" + text.replace('\\', "\\\\").replace('\'', "\\'") + "'";
}

QString FishLine(const TOptionDoc &option, const QString &name)
{
    // fish wants names without their dashes: "--jobs" gives "-l jobs" and "-j" gives "-s j".
    QString line = "complete -c skribly-convert " + (name.startsWith("--") ? "-l " + name.mid(2) : "-s " + name.mid(1));
    switch (option.Value) {
    case TValueKind::None:
        break;
    case TValueKind::Free:
        // -x means that a value is required and that file names are not offered for it.
        line += " -x";
        break;
    case TValueKind::File:
        // -r requires a value and -F offers files for it, even where another rule has turned them
        // off.
        line += " -r -F";
        break;
    case TValueKind::Directory:
        // The single quotes keep the command from running when the script is loaded; fish runs it
        // at each completion.
        line += " -x -a '(__fish_complete_directories)'";
        break;
    case TValueKind::Words:
        line += " -x -a " + FishQuoted(option.Words.join(' '));
        break;
    }
    return line + " -d " + FishQuoted(ShortText(option)) + '\n';
}

} // namespace

QString ConvertZshCompletion()
{
    // One spec for each spelling, each ending in a backslash that continues the _arguments
    // command; the picture argument comes last and has none, which ends it.
    QString specs;
    for (const TOptionGroup &group : ConvertOptionGroups())
        for (const TOptionDoc &option : group.Options)
            for (const QString &name : option.Names)
                specs += "  " + ZshSpec(option, name) + " \\\n";
    // The #compdef tag has to be the very first line, where zsh's completion system looks for it.
    return "#compdef skribly-convert\n"
           "# zsh completion for skribly-convert\n"
           "_arguments -s -S \\\n" +
           specs + "  '*:picture:_files'\n";
}

QString ConvertFishCompletion()
{
    // Each spelling becomes a complete command of its own, so unlike the zsh specs the lines need
    // no joining or closing line.
    QString lines = "# fish completion for skribly-convert\n";
    for (const TOptionGroup &group : ConvertOptionGroups())
        for (const TOptionDoc &option : group.Options)
            for (const QString &name : option.Names)
                lines += FishLine(option, name);
    return lines;
}
