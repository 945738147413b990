<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>QObject</name>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>(too large to preview)</source>
        <translation>(trop grande pour un aperçu)</translation>
    </message>
    <message>
        <source>(no preview)</source>
        <translation>(pas d&apos;aperçu)</translation>
    </message>
</context>
<context>
    <name>TFontChooser</name>
    <message>
        <source>Font</source>
        <translation>Police</translation>
    </message>
    <message>
        <source>&amp;Font:</source>
        <translation>&amp;Police :</translation>
    </message>
    <message>
        <source>Font st&amp;yle:</source>
        <translation>St&amp;yle :</translation>
    </message>
    <message>
        <source>&amp;Size:</source>
        <translation>&amp;Taille :</translation>
    </message>
    <message>
        <source>Stri&amp;keout</source>
        <translation>&amp;Barré</translation>
    </message>
    <message>
        <source>&amp;Underline</source>
        <translation>&amp;Souligné</translation>
    </message>
    <message>
        <source>Co&amp;lour...</source>
        <translation>Cou&amp;leur...</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Effets</translation>
    </message>
    <message>
        <source>Sample</source>
        <translation>Exemple</translation>
    </message>
</context>
<context>
    <name>TImageBMP</name>
    <message>
        <source>Cannot load picture %1: %2</source>
        <translation>Impossible de charger l&apos;image %1 : %2</translation>
    </message>
    <message>
        <source>its frames are not of the picture's size</source>
        <translation>ses images n'ont pas la taille de l'image</translation>
    </message>
    <message>
        <source>The animation cannot be played: %1</source>
        <translation>L'animation ne peut pas être lue : %1</translation>
    </message>
    <message>
        <source>it has no frames</source>
        <translation>elle n'a aucune image</translation>
    </message>
</context>
<context>
    <name>TPicturePanel</name>
    <message>
        <source>Picture</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>&amp;Live</source>
        <translation>En &amp;direct</translation>
    </message>
    <message>
        <source>Every change of the size, an adjustment, the picture, the font, the character set, the colour mode or the rendering makes the text again at once.</source>
        <translation>Chaque changement de la taille, d&apos;un réglage, de l&apos;image, de la police, du jeu de caractères, du mode de couleur ou du rendu refait le texte aussitôt.</translation>
    </message>
    <message>
        <source>Colo&amp;ur</source>
        <translation>Co&amp;uleur</translation>
    </message>
    <message>
        <source>Characters in the picture&apos;s colours.</source>
        <translation>Des caractères aux couleurs de l&apos;image.</translation>
    </message>
    <message>
        <source>80 columns</source>
        <translation>80 colonnes</translation>
    </message>
    <message>
        <source>72 columns (e-mail)</source>
        <translation>72 colonnes (e-mail)</translation>
    </message>
    <message>
        <source>Chat message (2,000 characters)</source>
        <translation>Message de discussion (2 000 caractères)</translation>
    </message>
    <message>
        <source>Short post (500 characters)</source>
        <translation>Publication courte (500 caractères)</translation>
    </message>
    <message>
        <source>%L1 characters</source>
        <translation>%L1 caractères</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Picture size</source>
        <translation>Taille de l&apos;image</translation>
    </message>
    <message>
        <source>Characters</source>
        <translation>Caractères</translation>
    </message>
    <message>
        <source>Typing a width makes the text that many characters wide.</source>
        <translation>Saisir une largeur rend le texte large d&apos;autant de caractères.</translation>
    </message>
    <message>
        <source>&amp;Keep proportions</source>
        <translation>Garder les &amp;proportions</translation>
    </message>
    <message>
        <source>&amp;Width:</source>
        <translation>&amp;Largeur :</translation>
    </message>
    <message>
        <source>&amp;Height:</source>
        <translation>&amp;Hauteur :</translation>
    </message>
    <message>
        <source>The characters the text will have, line breaks included.</source>
        <translation>Les caractères qu&apos;aura le texte, sauts de ligne compris.</translation>
    </message>
    <message>
        <source>Adjustments</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>&amp;Brightness:</source>
        <translation>Lu&amp;minosité :</translation>
    </message>
    <message>
        <source>&amp;Contrast:</source>
        <translation>&amp;Contraste :</translation>
    </message>
    <message>
        <source>&amp;Invert</source>
        <translation>&amp;Inverser</translation>
    </message>
    <message>
        <source>Light characters for a dark page: light parts of the picture get the heaviest characters.</source>
        <translation>Caractères clairs pour une page sombre : les parties claires de l&apos;image reçoivent les caractères les plus lourds.</translation>
    </message>
    <message>
        <source>&amp;Gamma:</source>
        <translation>&amp;Gamma :</translation>
    </message>
</context>
<context>
    <name>TPicturePreview</name>
    <message>
        <source>(no preview)</source>
        <translation>(pas d&apos;aperçu)</translation>
    </message>
</context>
<context>
    <name>TQtDialogs</name>
    <message>
        <source>Html File (*.htm)</source>
        <translation>Fichier HTML (*.htm)</translation>
    </message>
    <message>
        <source>Rich Text (*.rtf)</source>
        <translation>Texte enrichi (*.rtf)</translation>
    </message>
    <message>
        <source>Text File (*.txt)</source>
        <translation>Fichier texte (*.txt)</translation>
    </message>
    <message>
        <source>PNG picture (*.png)</source>
        <translation>Image PNG (*.png)</translation>
    </message>
    <message>
        <source>SVG picture (*.svg)</source>
        <translation>Image SVG (*.svg)</translation>
    </message>
    <message>
        <source>Pictures (%1)</source>
        <translation>Images (%1)</translation>
    </message>
    <message>
        <source>Bitmaps (*.bmp)</source>
        <translation>Images bitmap (*.bmp)</translation>
    </message>
    <message>
        <source>Animated GIF (*.gif)</source>
        <translation>GIF animé (*.gif)</translation>
    </message>
    <message>
        <source>Animated PNG (*.png *.apng)</source>
        <translation>PNG animé (*.png *.apng)</translation>
    </message>
    <message>
        <source>asciinema recording (*.cast)</source>
        <translation>Enregistrement asciinema (*.cast)</translation>
    </message>
</context>
<context>
    <name>TSkriblyApplication</name>
    <message>
        <source>Unexpected error</source>
        <translation>Erreur inattendue</translation>
    </message>
</context>
<context>
    <name>TformAbout</name>
    <message>
        <source>Version %1 (Beta)</source>
        <translation>Version %1 (bêta)</translation>
    </message>
    <message>
        <source>Turns a picture into text art: characters of one font that, seen from a distance, draw the picture &amp;mdash; in black and white or in colour.</source>
        <translation>Transforme une image en art textuel : des caractères d&apos;une seule police qui, vus de loin, dessinent l&apos;image &amp;mdash; en noir et blanc ou en couleur.</translation>
    </message>
    <message>
        <source>Load a picture, press Ctrl+G, then save the text as a web page, rich text, plain text, or a PNG or SVG picture.</source>
        <translation>Chargez une image, appuyez sur Ctrl+G, puis enregistrez le texte comme page web, texte enrichi, texte brut ou image PNG ou SVG.</translation>
    </message>
    <message>
        <source>Click to continue.</source>
        <translation>Cliquez pour continuer.</translation>
    </message>
</context>
<context>
    <name>TformBMP</name>
    <message>
        <source>BMP File</source>
        <translation>Fichier BMP</translation>
    </message>
</context>
<context>
    <name>TformMDI</name>
    <message>
        <source>&amp;Load Picture ...</source>
        <translation>&amp;Charger une image ...</translation>
    </message>
    <message>
        <source>&amp;Save Text As ...</source>
        <translation>&amp;Enregistrer le texte sous ...</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Imprimer...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;Generate Text</source>
        <translation>&amp;Générer le texte</translation>
    </message>
    <message>
        <source>&amp;Copy  Text to Clipboard</source>
        <translation>&amp;Copier le texte dans le presse-papiers</translation>
    </message>
    <message>
        <source>Copy as &amp;Terminal Text</source>
        <translation>Copier comme texte de &amp;terminal</translation>
    </message>
    <message>
        <source>Copy as P&amp;icture</source>
        <translation>Copier comme &amp;image</translation>
    </message>
    <message>
        <source>&amp;Paste BMP from Clipboard</source>
        <translation>Coller le BMP du &amp;presse-papiers</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>Tout &amp;sélectionner</translation>
    </message>
    <message>
        <source>&amp;Preferences ...</source>
        <translation>P&amp;références ...</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Zoom &amp;avant</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Zoom a&amp;rrière</translation>
    </message>
    <message>
        <source>&amp;Actual Size</source>
        <translation>Taille &amp;réelle</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>&amp;Sommaire</translation>
    </message>
    <message>
        <source>&amp;Keyword search </source>
        <translation>&amp;Recherche par mot-clé </translation>
    </message>
    <message>
        <source>About...</source>
        <translation>À propos...</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Édition</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Affichage</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Aid&amp;e</translation>
    </message>
    <message>
        <source>Cannot paste the picture: %1</source>
        <translation>Impossible de coller l&apos;image : %1</translation>
    </message>
    <message>
        <source>The clipboard holds no readable picture.</source>
        <translation>Le presse-papiers ne contient aucune image lisible.</translation>
    </message>
    <message>
        <source>The pictures of the animation's %1 frames would take more than %2 MiB: save fewer characters, or a recording</source>
        <translation>Les images des %1 images de l'animation occuperaient plus de %2 Mio : enregistrez moins de caractères, ou un enregistrement</translation>
    </message>
</context>
<context>
    <name>TformPreferences</name>
    <message>
        <source>Preferences</source>
        <translation>Préférences</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Police</translation>
    </message>
    <message>
        <source>Character Set</source>
        <translation>Jeu de caractères</translation>
    </message>
    <message>
        <source>Html</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>Rendering</source>
        <translation>Rendu</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nom :</translation>
    </message>
    <message>
        <source>&amp;Font...</source>
        <translation>&amp;Police...</translation>
    </message>
    <message>
        <source>Monochrome (B/W recommended)</source>
        <translation>Monochrome (N/B recommandé)</translation>
    </message>
    <message>
        <source>Chars:</source>
        <translation>Caractères :</translation>
    </message>
    <message>
        <source>Fill:</source>
        <translation>Remplir :</translation>
    </message>
    <message>
        <source>ASCII</source>
        <translation>ASCII</translation>
    </message>
    <message>
        <source>Blocks</source>
        <translation>Blocs</translation>
    </message>
    <message>
        <source>Braille</source>
        <translation>Braille</translation>
    </message>
    <message>
        <source>Sextants</source>
        <translation>Sextants</translation>
    </message>
    <message>
        <source>Octants</source>
        <translation>Octants</translation>
    </message>
    <message>
        <source>Symbols...</source>
        <translation>Symboles...</translation>
    </message>
    <message>
        <source>TITLE:</source>
        <translation>TITLE :</translation>
    </message>
    <message>
        <source>BGCOLOR:</source>
        <translation>BGCOLOR :</translation>
    </message>
    <message>
        <source>BACKGROUND:</source>
        <translation>BACKGROUND :</translation>
    </message>
    <message>
        <source>Cascade Style Sheets</source>
        <translation>Feuilles de style en cascade</translation>
    </message>
    <message>
        <source>Matching:</source>
        <translation>Méthode :</translation>
    </message>
    <message>
        <source>Dithering:</source>
        <translation>Tramage :</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation>Classique</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>Détail</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation>Forme</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Aucun</translation>
    </message>
    <message>
        <source>Diffusion</source>
        <translation>Diffusion</translation>
    </message>
    <message>
        <source>Colour the cells</source>
        <translation>Colorer les cellules</translation>
    </message>
    <message>
        <source>No installed font has %1.</source>
        <translation>Aucune police installée n&apos;a %1.</translation>
    </message>
</context>
<context>
    <name>TformText</name>
    <message>
        <source>Text File</source>
        <translation>Fichier texte</translation>
    </message>
    <message>
        <source>Frame %1 of %2, stopped after %2 of %3</source>
        <translation>Image %1 sur %2, arrêté après %2 sur %3</translation>
    </message>
    <message>
        <source>Frame %1 alone, as the settings change: Generate converts every frame</source>
        <translation>Image %1 seule, au fil des réglages : Générer convertit chaque image</translation>
    </message>
</context>
<context>
    <name>TFrameBar</name>
    <message>
        <source>Frame</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Lire</translation>
    </message>
    <message>
        <source>Frame %1 of %2</source>
        <translation>Image %1 sur %2</translation>
    </message>
    <message>
        <source>Frame %1</source>
        <translation>Image %1</translation>
    </message>
</context>
<context>
    <name>TFrameRun</name>
    <message>
        <source>The file %1 no longer holds the animation the picture window shows: load it again.</source>
        <translation>Le fichier %1 ne contient plus l'animation que montre la fenêtre d'image : chargez-le à nouveau.</translation>
    </message>
    <message>
        <source>Frame %1 of %2.  </source>
        <translation>Image %1 sur %2.  </translation>
    </message>
    <message>
        <source>Frame %1.  </source>
        <translation>Image %1.  </translation>
    </message>
    <message>
        <source>The animation's text would take more than %1 MiB</source>
        <translation>Le texte de l'animation occuperait plus de %1 Mio</translation>
    </message>
    <message>
        <source>%1. The text holds the %2 frames before it.</source>
        <translation>%1. Le texte contient les %2 images précédentes.</translation>
    </message>
    <message>
        <source>The animation has no frames</source>
        <translation>L'animation n'a aucune image</translation>
    </message>
    <message>
        <source>The animation has no frame %1</source>
        <translation>L'animation n'a pas d'image %1</translation>
    </message>
</context>
</TS>
