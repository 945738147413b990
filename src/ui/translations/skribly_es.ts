<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>QObject</name>
    <message>
        <source>Reset</source>
        <translation>Restablecer</translation>
    </message>
    <message>
        <source>(too large to preview)</source>
        <translation>(demasiado grande para una vista previa)</translation>
    </message>
    <message>
        <source>(no preview)</source>
        <translation>(sin vista previa)</translation>
    </message>
</context>
<context>
    <name>TFontChooser</name>
    <message>
        <source>Font</source>
        <translation>Fuente</translation>
    </message>
    <message>
        <source>&amp;Font:</source>
        <translation>&amp;Fuente:</translation>
    </message>
    <message>
        <source>Font st&amp;yle:</source>
        <translation>Est&amp;ilo:</translation>
    </message>
    <message>
        <source>&amp;Size:</source>
        <translation>&amp;Tamaño:</translation>
    </message>
    <message>
        <source>Stri&amp;keout</source>
        <translation>&amp;Tachado</translation>
    </message>
    <message>
        <source>&amp;Underline</source>
        <translation>&amp;Subrayado</translation>
    </message>
    <message>
        <source>Co&amp;lour...</source>
        <translation>Co&amp;lor...</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Efectos</translation>
    </message>
    <message>
        <source>Sample</source>
        <translation>Muestra</translation>
    </message>
</context>
<context>
    <name>TImageBMP</name>
    <message>
        <source>Cannot load picture %1: %2</source>
        <translation>No se puede cargar la imagen %1: %2</translation>
    </message>
    <message>
        <source>its frames are not of the picture's size</source>
        <translation>sus fotogramas no tienen el tamaño de la imagen</translation>
    </message>
    <message>
        <source>The animation cannot be played: %1</source>
        <translation>La animación no se puede reproducir: %1</translation>
    </message>
    <message>
        <source>it has no frames</source>
        <translation>no tiene fotogramas</translation>
    </message>
</context>
<context>
    <name>TPicturePanel</name>
    <message>
        <source>Picture</source>
        <translation>Imagen</translation>
    </message>
    <message>
        <source>&amp;Live</source>
        <translation>E&amp;n vivo</translation>
    </message>
    <message>
        <source>Every change of the size, an adjustment, the picture, the font, the character set, the colour mode or the rendering makes the text again at once.</source>
        <translation>Cada cambio del tamaño, de un ajuste, de la imagen, de la fuente, del juego de caracteres, del modo de color o del dibujo vuelve a hacer el texto al instante.</translation>
    </message>
    <message>
        <source>Colo&amp;ur</source>
        <translation>Co&amp;lor</translation>
    </message>
    <message>
        <source>Characters in the picture&apos;s colours.</source>
        <translation>Caracteres en los colores de la imagen.</translation>
    </message>
    <message>
        <source>80 columns</source>
        <translation>80 columnas</translation>
    </message>
    <message>
        <source>72 columns (e-mail)</source>
        <translation>72 columnas (correo)</translation>
    </message>
    <message>
        <source>Chat message (2,000 characters)</source>
        <translation>Mensaje de chat (2.000 caracteres)</translation>
    </message>
    <message>
        <source>Short post (500 characters)</source>
        <translation>Publicación corta (500 caracteres)</translation>
    </message>
    <message>
        <source>%L1 characters</source>
        <translation>%L1 caracteres</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamaño</translation>
    </message>
    <message>
        <source>Picture size</source>
        <translation>Tamaño de la imagen</translation>
    </message>
    <message>
        <source>Characters</source>
        <translation>Caracteres</translation>
    </message>
    <message>
        <source>Typing a width makes the text that many characters wide.</source>
        <translation>Escribir un ancho hace el texto de tantos caracteres de ancho.</translation>
    </message>
    <message>
        <source>&amp;Keep proportions</source>
        <translation>&amp;Mantener proporciones</translation>
    </message>
    <message>
        <source>&amp;Width:</source>
        <translation>An&amp;cho:</translation>
    </message>
    <message>
        <source>&amp;Height:</source>
        <translation>Al&amp;to:</translation>
    </message>
    <message>
        <source>The characters the text will have, line breaks included.</source>
        <translation>Los caracteres que tendrá el texto, saltos de línea incluidos.</translation>
    </message>
    <message>
        <source>Adjustments</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>&amp;Brightness:</source>
        <translation>&amp;Brillo:</translation>
    </message>
    <message>
        <source>&amp;Contrast:</source>
        <translation>C&amp;ontraste:</translation>
    </message>
    <message>
        <source>&amp;Invert</source>
        <translation>&amp;Invertir</translation>
    </message>
    <message>
        <source>Light characters for a dark page: light parts of the picture get the heaviest characters.</source>
        <translation>Caracteres claros para una página oscura: las partes claras de la imagen reciben los caracteres más pesados.</translation>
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
        <translation>(sin vista previa)</translation>
    </message>
</context>
<context>
    <name>TQtDialogs</name>
    <message>
        <source>Html File (*.htm)</source>
        <translation>Archivo HTML (*.htm)</translation>
    </message>
    <message>
        <source>Rich Text (*.rtf)</source>
        <translation>Texto enriquecido (*.rtf)</translation>
    </message>
    <message>
        <source>Text File (*.txt)</source>
        <translation>Archivo de texto (*.txt)</translation>
    </message>
    <message>
        <source>PNG picture (*.png)</source>
        <translation>Imagen PNG (*.png)</translation>
    </message>
    <message>
        <source>SVG picture (*.svg)</source>
        <translation>Imagen SVG (*.svg)</translation>
    </message>
    <message>
        <source>Pictures (%1)</source>
        <translation>Imágenes (%1)</translation>
    </message>
    <message>
        <source>Bitmaps (*.bmp)</source>
        <translation>Mapas de bits (*.bmp)</translation>
    </message>
    <message>
        <source>Animated GIF (*.gif)</source>
        <translation>GIF animado (*.gif)</translation>
    </message>
    <message>
        <source>Animated PNG (*.png *.apng)</source>
        <translation>PNG animado (*.png *.apng)</translation>
    </message>
    <message>
        <source>asciinema recording (*.cast)</source>
        <translation>Grabación de asciinema (*.cast)</translation>
    </message>
</context>
<context>
    <name>TSkriblyApplication</name>
    <message>
        <source>Unexpected error</source>
        <translation>Error inesperado</translation>
    </message>
</context>
<context>
    <name>TformAbout</name>
    <message>
        <source>Version %1 (Beta)</source>
        <translation>Versión %1 (beta)</translation>
    </message>
    <message>
        <source>Turns a picture into text art: characters of one font that, seen from a distance, draw the picture &amp;mdash; in black and white or in colour.</source>
        <translation>Convierte una imagen en arte de texto: caracteres de una fuente que, vistos de lejos, dibujan la imagen &amp;mdash; en blanco y negro o en color.</translation>
    </message>
    <message>
        <source>Load a picture, press Ctrl+G, then save the text as a web page, rich text, plain text, or a PNG or SVG picture.</source>
        <translation>Cargue una imagen, pulse Ctrl+G y guarde el texto como página web, texto enriquecido, texto plano o imagen PNG o SVG.</translation>
    </message>
    <message>
        <source>Click to continue.</source>
        <translation>Haga clic para continuar.</translation>
    </message>
</context>
<context>
    <name>TformBMP</name>
    <message>
        <source>BMP File</source>
        <translation>Archivo BMP</translation>
    </message>
</context>
<context>
    <name>TformMDI</name>
    <message>
        <source>&amp;Load Picture ...</source>
        <translation>&amp;Cargar imagen ...</translation>
    </message>
    <message>
        <source>&amp;Save Text As ...</source>
        <translation>&amp;Guardar texto como ...</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Imprimir...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>&amp;Generate Text</source>
        <translation>&amp;Generar texto</translation>
    </message>
    <message>
        <source>&amp;Copy  Text to Clipboard</source>
        <translation>&amp;Copiar texto al portapapeles</translation>
    </message>
    <message>
        <source>Copy as &amp;Terminal Text</source>
        <translation>Copiar como texto de &amp;terminal</translation>
    </message>
    <message>
        <source>Copy as P&amp;icture</source>
        <translation>Copiar como &amp;imagen</translation>
    </message>
    <message>
        <source>&amp;Paste BMP from Clipboard</source>
        <translation>&amp;Pegar BMP del portapapeles</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>Seleccionar t&amp;odo</translation>
    </message>
    <message>
        <source>&amp;Preferences ...</source>
        <translation>P&amp;referencias ...</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>&amp;Acercar</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ale&amp;jar</translation>
    </message>
    <message>
        <source>&amp;Actual Size</source>
        <translation>Tamaño &amp;real</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>&amp;Contenido</translation>
    </message>
    <message>
        <source>&amp;Keyword search </source>
        <translation>&amp;Buscar por palabra clave </translation>
    </message>
    <message>
        <source>About...</source>
        <translation>Acerca de...</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Editar</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ver</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>A&amp;yuda</translation>
    </message>
    <message>
        <source>Cannot paste the picture: %1</source>
        <translation>No se puede pegar la imagen: %1</translation>
    </message>
    <message>
        <source>The clipboard holds no readable picture.</source>
        <translation>El portapapeles no contiene ninguna imagen legible.</translation>
    </message>
    <message>
        <source>The pictures of the animation's %1 frames would take more than %2 MiB: save fewer characters, or a recording</source>
        <translation>Las imágenes de los %1 fotogramas de la animación ocuparían más de %2 MiB: guarde menos caracteres, o una grabación</translation>
    </message>
</context>
<context>
    <name>TformPreferences</name>
    <message>
        <source>Preferences</source>
        <translation>Preferencias</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Cancelar</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;Aceptar</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Fuente</translation>
    </message>
    <message>
        <source>Character Set</source>
        <translation>Juego de caracteres</translation>
    </message>
    <message>
        <source>Html</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>Rendering</source>
        <translation>Representación</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nombre:</translation>
    </message>
    <message>
        <source>&amp;Font...</source>
        <translation>&amp;Fuente...</translation>
    </message>
    <message>
        <source>Monochrome (B/W recommended)</source>
        <translation>Monocromo (B/N recomendado)</translation>
    </message>
    <message>
        <source>Chars:</source>
        <translation>Caracteres:</translation>
    </message>
    <message>
        <source>Fill:</source>
        <translation>Rellenar:</translation>
    </message>
    <message>
        <source>ASCII</source>
        <translation>ASCII</translation>
    </message>
    <message>
        <source>Blocks</source>
        <translation>Bloques</translation>
    </message>
    <message>
        <source>Braille</source>
        <translation>Braille</translation>
    </message>
    <message>
        <source>Sextants</source>
        <translation>Sextantes</translation>
    </message>
    <message>
        <source>Octants</source>
        <translation>Octantes</translation>
    </message>
    <message>
        <source>Symbols...</source>
        <translation>Símbolos...</translation>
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
        <translation>Hojas de estilo en cascada</translation>
    </message>
    <message>
        <source>Matching:</source>
        <translation>Coincidencia:</translation>
    </message>
    <message>
        <source>Dithering:</source>
        <translation>Tramado:</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation>Clásico</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>Detalle</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation>Forma</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Ninguno</translation>
    </message>
    <message>
        <source>Diffusion</source>
        <translation>Difusión</translation>
    </message>
    <message>
        <source>Colour the cells</source>
        <translation>Colorear las celdas</translation>
    </message>
    <message>
        <source>No installed font has %1.</source>
        <translation>Ninguna fuente instalada tiene %1.</translation>
    </message>
</context>
<context>
    <name>TformText</name>
    <message>
        <source>Text File</source>
        <translation>Archivo de texto</translation>
    </message>
    <message>
        <source>Frame %1 of %2, stopped after %2 of %3</source>
        <translation>Fotograma %1 de %2, detenido tras %2 de %3</translation>
    </message>
    <message>
        <source>Frame %1 alone, as the settings change: Generate converts every frame</source>
        <translation>Solo el fotograma %1, mientras cambian los ajustes: Generar convierte todos los fotogramas</translation>
    </message>
</context>
<context>
    <name>TFrameBar</name>
    <message>
        <source>Frame</source>
        <translation>Fotograma</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausa</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Reproducir</translation>
    </message>
    <message>
        <source>Frame %1 of %2</source>
        <translation>Fotograma %1 de %2</translation>
    </message>
    <message>
        <source>Frame %1</source>
        <translation>Fotograma %1</translation>
    </message>
</context>
<context>
    <name>TFrameRun</name>
    <message>
        <source>The file %1 no longer holds the animation the picture window shows: load it again.</source>
        <translation>El archivo %1 ya no contiene la animación que muestra la ventana de imagen: vuelva a cargarlo.</translation>
    </message>
    <message>
        <source>Frame %1 of %2.  </source>
        <translation>Fotograma %1 de %2.  </translation>
    </message>
    <message>
        <source>Frame %1.  </source>
        <translation>Fotograma %1.  </translation>
    </message>
    <message>
        <source>The animation's text would take more than %1 MiB</source>
        <translation>El texto de la animación ocuparía más de %1 MiB</translation>
    </message>
    <message>
        <source>%1. The text holds the %2 frames before it.</source>
        <translation>%1. El texto contiene los %2 fotogramas anteriores.</translation>
    </message>
    <message>
        <source>The animation has no frames</source>
        <translation>La animación no tiene fotogramas</translation>
    </message>
    <message>
        <source>The animation has no frame %1</source>
        <translation>La animación no tiene fotograma %1</translation>
    </message>
</context>
</TS>
