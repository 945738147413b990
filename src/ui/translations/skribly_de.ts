<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QObject</name>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>(too large to preview)</source>
        <translation>(zu groß für eine Vorschau)</translation>
    </message>
    <message>
        <source>(no preview)</source>
        <translation>(keine Vorschau)</translation>
    </message>
</context>
<context>
    <name>TFontChooser</name>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>&amp;Font:</source>
        <translation>&amp;Schrift:</translation>
    </message>
    <message>
        <source>Font st&amp;yle:</source>
        <translation>Schrift&amp;schnitt:</translation>
    </message>
    <message>
        <source>&amp;Size:</source>
        <translation>&amp;Größe:</translation>
    </message>
    <message>
        <source>Stri&amp;keout</source>
        <translation>&amp;Durchgestrichen</translation>
    </message>
    <message>
        <source>&amp;Underline</source>
        <translation>&amp;Unterstrichen</translation>
    </message>
    <message>
        <source>Co&amp;lour...</source>
        <translation>&amp;Farbe...</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Effekte</translation>
    </message>
    <message>
        <source>Sample</source>
        <translation>Beispiel</translation>
    </message>
</context>
<context>
    <name>TImageBMP</name>
    <message>
        <source>Cannot load picture %1: %2</source>
        <translation>Das Bild %1 lässt sich nicht laden: %2</translation>
    </message>
    <message>
        <source>its frames are not of the picture's size</source>
        <translation>seine Bilder haben nicht die Größe des Bildes</translation>
    </message>
    <message>
        <source>The animation cannot be played: %1</source>
        <translation>Die Animation kann nicht abgespielt werden: %1</translation>
    </message>
    <message>
        <source>it has no frames</source>
        <translation>sie hat keine Bilder</translation>
    </message>
</context>
<context>
    <name>TPicturePanel</name>
    <message>
        <source>Picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>&amp;Live</source>
        <translation>&amp;Live</translation>
    </message>
    <message>
        <source>Every change of the size, an adjustment, the picture, the font, the character set, the colour mode or the rendering makes the text again at once.</source>
        <translation>Jede Änderung der Größe, einer Anpassung, des Bildes, der Schrift, des Zeichensatzes, des Farbmodus oder der Darstellung erzeugt den Text sofort neu.</translation>
    </message>
    <message>
        <source>Colo&amp;ur</source>
        <translation>Fa&amp;rbe</translation>
    </message>
    <message>
        <source>Characters in the picture&apos;s colours.</source>
        <translation>Zeichen in den Farben des Bildes.</translation>
    </message>
    <message>
        <source>80 columns</source>
        <translation>80 Spalten</translation>
    </message>
    <message>
        <source>72 columns (e-mail)</source>
        <translation>72 Spalten (E-Mail)</translation>
    </message>
    <message>
        <source>Chat message (2,000 characters)</source>
        <translation>Chatnachricht (2.000 Zeichen)</translation>
    </message>
    <message>
        <source>Short post (500 characters)</source>
        <translation>Kurzer Beitrag (500 Zeichen)</translation>
    </message>
    <message>
        <source>%L1 characters</source>
        <translation>%L1 Zeichen</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Picture size</source>
        <translation>Bildgröße</translation>
    </message>
    <message>
        <source>Characters</source>
        <translation>Zeichen</translation>
    </message>
    <message>
        <source>Typing a width makes the text that many characters wide.</source>
        <translation>Eine eingegebene Breite macht den Text so viele Zeichen breit.</translation>
    </message>
    <message>
        <source>&amp;Keep proportions</source>
        <translation>&amp;Seitenverhältnis beibehalten</translation>
    </message>
    <message>
        <source>&amp;Width:</source>
        <translation>Brei&amp;te:</translation>
    </message>
    <message>
        <source>&amp;Height:</source>
        <translation>H&amp;öhe:</translation>
    </message>
    <message>
        <source>The characters the text will have, line breaks included.</source>
        <translation>Die Zeichen, die der Text haben wird, Zeilenumbrüche eingeschlossen.</translation>
    </message>
    <message>
        <source>Adjustments</source>
        <translation>Anpassungen</translation>
    </message>
    <message>
        <source>&amp;Brightness:</source>
        <translation>Hell&amp;igkeit:</translation>
    </message>
    <message>
        <source>&amp;Contrast:</source>
        <translation>&amp;Kontrast:</translation>
    </message>
    <message>
        <source>&amp;Invert</source>
        <translation>&amp;Umkehren</translation>
    </message>
    <message>
        <source>Light characters for a dark page: light parts of the picture get the heaviest characters.</source>
        <translation>Helle Zeichen für eine dunkle Seite: helle Teile des Bildes erhalten die schwersten Zeichen.</translation>
    </message>
    <message>
        <source>&amp;Gamma:</source>
        <translation>&amp;Gamma:</translation>
    </message>
</context>
<context>
    <name>TPicturePreview</name>
    <message>
        <source>(no preview)</source>
        <translation>(keine Vorschau)</translation>
    </message>
</context>
<context>
    <name>TQtDialogs</name>
    <message>
        <source>Html File (*.htm)</source>
        <translation>HTML-Datei (*.htm)</translation>
    </message>
    <message>
        <source>Rich Text (*.rtf)</source>
        <translation>Rich Text (*.rtf)</translation>
    </message>
    <message>
        <source>Text File (*.txt)</source>
        <translation>Textdatei (*.txt)</translation>
    </message>
    <message>
        <source>PNG picture (*.png)</source>
        <translation>PNG-Bild (*.png)</translation>
    </message>
    <message>
        <source>SVG picture (*.svg)</source>
        <translation>SVG-Bild (*.svg)</translation>
    </message>
    <message>
        <source>Pictures (%1)</source>
        <translation>Bilder (%1)</translation>
    </message>
    <message>
        <source>Bitmaps (*.bmp)</source>
        <translation>Bitmaps (*.bmp)</translation>
    </message>
    <message>
        <source>Animated GIF (*.gif)</source>
        <translation>Animiertes GIF (*.gif)</translation>
    </message>
    <message>
        <source>Animated PNG (*.png *.apng)</source>
        <translation>Animiertes PNG (*.png *.apng)</translation>
    </message>
    <message>
        <source>asciinema recording (*.cast)</source>
        <translation>asciinema-Aufnahme (*.cast)</translation>
    </message>
</context>
<context>
    <name>TSkriblyApplication</name>
    <message>
        <source>Unexpected error</source>
        <translation>Unerwarteter Fehler</translation>
    </message>
</context>
<context>
    <name>TformAbout</name>
    <message>
        <source>Version %1 (Beta)</source>
        <translation>Version %1 (Beta)</translation>
    </message>
    <message>
        <source>Turns a picture into text art: characters of one font that, seen from a distance, draw the picture &amp;mdash; in black and white or in colour.</source>
        <translation>Macht aus einem Bild Textkunst: Zeichen einer Schrift, die aus der Ferne das Bild zeichnen &amp;mdash; schwarzweiß oder in Farbe.</translation>
    </message>
    <message>
        <source>Load a picture, press Ctrl+G, then save the text as a web page, rich text, plain text, or a PNG or SVG picture.</source>
        <translation>Bild laden, Strg+G drücken, dann den Text als Webseite, Rich Text, reinen Text oder als PNG- oder SVG-Bild speichern.</translation>
    </message>
    <message>
        <source>Click to continue.</source>
        <translation>Zum Fortfahren klicken.</translation>
    </message>
</context>
<context>
    <name>TformBMP</name>
    <message>
        <source>BMP File</source>
        <translation>BMP-Datei</translation>
    </message>
</context>
<context>
    <name>TformMDI</name>
    <message>
        <source>&amp;Load Picture ...</source>
        <translation>&amp;Bild laden ...</translation>
    </message>
    <message>
        <source>&amp;Save Text As ...</source>
        <translation>Text &amp;speichern unter ...</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Drucken...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Generate Text</source>
        <translation>Text er&amp;zeugen</translation>
    </message>
    <message>
        <source>&amp;Copy  Text to Clipboard</source>
        <translation>Text in die Zwischenablage &amp;kopieren</translation>
    </message>
    <message>
        <source>Copy as &amp;Terminal Text</source>
        <translation>Als &amp;Terminaltext kopieren</translation>
    </message>
    <message>
        <source>Copy as P&amp;icture</source>
        <translation>Als B&amp;ild kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste BMP from Clipboard</source>
        <translation>BMP aus der Zwischenablage ein&amp;fügen</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alles auswählen</translation>
    </message>
    <message>
        <source>&amp;Preferences ...</source>
        <translation>&amp;Einstellungen ...</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Ver&amp;größern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>&amp;Actual Size</source>
        <translation>&amp;Originalgröße</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>&amp;Inhalt</translation>
    </message>
    <message>
        <source>&amp;Keyword search </source>
        <translation>&amp;Stichwortsuche </translation>
    </message>
    <message>
        <source>About...</source>
        <translation>Über...</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Cannot paste the picture: %1</source>
        <translation>Das Bild lässt sich nicht einfügen: %1</translation>
    </message>
    <message>
        <source>The clipboard holds no readable picture.</source>
        <translation>Die Zwischenablage enthält kein lesbares Bild.</translation>
    </message>
    <message>
        <source>The pictures of the animation's %1 frames would take more than %2 MiB: save fewer characters, or a recording</source>
        <translation>Die Bilder der %1 Bilder der Animation würden mehr als %2 MiB belegen: Speichern Sie weniger Zeichen oder eine Aufnahme</translation>
    </message>
</context>
<context>
    <name>TformPreferences</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>Character Set</source>
        <translation>Zeichensatz</translation>
    </message>
    <message>
        <source>Html</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>Rendering</source>
        <translation>Darstellung</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>&amp;Font...</source>
        <translation>&amp;Schrift...</translation>
    </message>
    <message>
        <source>Monochrome (B/W recommended)</source>
        <translation>Einfarbig (S/W empfohlen)</translation>
    </message>
    <message>
        <source>Chars:</source>
        <translation>Zeichen:</translation>
    </message>
    <message>
        <source>Fill:</source>
        <translation>Füllen:</translation>
    </message>
    <message>
        <source>ASCII</source>
        <translation>ASCII</translation>
    </message>
    <message>
        <source>Blocks</source>
        <translation>Blöcke</translation>
    </message>
    <message>
        <source>Braille</source>
        <translation>Braille</translation>
    </message>
    <message>
        <source>Sextants</source>
        <translation>Sextanten</translation>
    </message>
    <message>
        <source>Octants</source>
        <translation>Oktanten</translation>
    </message>
    <message>
        <source>Symbols...</source>
        <translation>Symbole...</translation>
    </message>
    <message>
        <source>TITLE:</source>
        <translation>TITLE:</translation>
    </message>
    <message>
        <source>BGCOLOR:</source>
        <translation>BGCOLOR:</translation>
    </message>
    <message>
        <source>BACKGROUND:</source>
        <translation>BACKGROUND:</translation>
    </message>
    <message>
        <source>Cascade Style Sheets</source>
        <translation>Cascading Style Sheets</translation>
    </message>
    <message>
        <source>Matching:</source>
        <translation>Abgleich:</translation>
    </message>
    <message>
        <source>Dithering:</source>
        <translation>Rasterung:</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation>Klassisch</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>Detail</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Diffusion</source>
        <translation>Fehlerstreuung</translation>
    </message>
    <message>
        <source>Colour the cells</source>
        <translation>Zellen einfärben</translation>
    </message>
    <message>
        <source>No installed font has %1.</source>
        <translation>Keine installierte Schrift hat %1.</translation>
    </message>
</context>
<context>
    <name>TformText</name>
    <message>
        <source>Text File</source>
        <translation>Textdatei</translation>
    </message>
    <message>
        <source>Frame %1 of %2, stopped after %2 of %3</source>
        <translation>Bild %1 von %2, angehalten nach %2 von %3</translation>
    </message>
    <message>
        <source>Frame %1 alone, as the settings change: Generate converts every frame</source>
        <translation>Nur Bild %1, während sich die Einstellungen ändern: Generieren wandelt jedes Bild um</translation>
    </message>
</context>
<context>
    <name>TFrameBar</name>
    <message>
        <source>Frame</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Frame %1 of %2</source>
        <translation>Bild %1 von %2</translation>
    </message>
    <message>
        <source>Frame %1</source>
        <translation>Bild %1</translation>
    </message>
</context>
<context>
    <name>TFrameRun</name>
    <message>
        <source>The file %1 no longer holds the animation the picture window shows: load it again.</source>
        <translation>Die Datei %1 enthält nicht mehr die Animation, die das Bildfenster zeigt: Laden Sie sie erneut.</translation>
    </message>
    <message>
        <source>Frame %1 of %2.  </source>
        <translation>Bild %1 von %2.  </translation>
    </message>
    <message>
        <source>Frame %1.  </source>
        <translation>Bild %1.  </translation>
    </message>
    <message>
        <source>The animation's text would take more than %1 MiB</source>
        <translation>Der Text der Animation würde mehr als %1 MiB belegen</translation>
    </message>
    <message>
        <source>%1. The text holds the %2 frames before it.</source>
        <translation>%1. Der Text enthält die %2 Bilder davor.</translation>
    </message>
    <message>
        <source>The animation has no frames</source>
        <translation>Die Animation hat keine Bilder</translation>
    </message>
    <message>
        <source>The animation has no frame %1</source>
        <translation>Die Animation hat kein Bild %1</translation>
    </message>
</context>
</TS>
