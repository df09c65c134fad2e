<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>UIErrorParcourirVideoDialog</name>
    <message>
        <source>ERREUR DE SÉLECTION</source>
        <translation>SELECTION ERROR</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p style=&quot;margin:0px;&quot;&gt;&lt;span style=&quot;font-family:Arial; font-size:9pt;&quot;&gt;La vidéo sélectionnée ne correspond pas avec celle que vous essayez de remplacer.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p style=&quot;margin:0px;&quot;&gt;&lt;span style=&quot;font-family:Arial; font-size:9pt;&quot;&gt;The selected video does not match the one you are trying to replace.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>ZMVDetailSoftwareItem</name>
    <message>
        <source>Parcourir...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>Fichier manquant</source>
        <translation>Missing file</translation>
    </message>
    <message>
        <source>Télécharger</source>
        <translation>Download</translation>
    </message>
</context>
<context>
    <name>ZMVPageDetailSoftware</name>
    <message>
        <source> S&apos;abonner</source>
        <translation> Subscribe</translation>
    </message>
    <message>
        <source> Visiter</source>
        <translation> Visit</translation>
    </message>
    <message>
        <source>Tris et Filtres</source>
        <translation>Sorts and filters</translation>
    </message>
    <message>
        <source>Les + récents</source>
        <translation>Newest first</translation>
    </message>
    <message>
        <source>Par titre</source>
        <translation>By title</translation>
    </message>
    <message>
        <source>Type de mivo</source>
        <translation>Course type</translation>
    </message>
    <message>
        <source>Progression</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>Titre de la formation</source>
        <translation>Course title</translation>
    </message>
    <message>
        <source>Durée</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>Fichiers support</source>
        <translation>Support files</translation>
    </message>
    <message>
        <source>Lecture</source>
        <translation>Playback</translation>
    </message>
    <message>
        <source>Suppression</source>
        <translation>Removal</translation>
    </message>
    <message>
        <source>S&apos;il vous manque un achat dans cette liste</source>
        <translation>If a purchase is missing from this list</translation>
    </message>
    <message>
        <source>Contactez le support</source>
        <translation>Contact support</translation>
    </message>
    <message>
        <source>%0 vidéo</source>
        <translation>%0 video</translation>
    </message>
    <message>
        <source>0 vidéo</source>
        <translation>0 videos</translation>
    </message>
    <message>
        <source>%0 vidéos</source>
        <translation>%0 videos</translation>
    </message>
    <message>
        <source>Les - récents</source>
        <translation>Oldest first</translation>
    </message>
    <message>
        <source>Titres A à Z</source>
        <translation>Titles A to Z</translation>
    </message>
    <message>
        <source>Titres Z à A</source>
        <translation>Titles Z to A</translation>
    </message>
    <message>
        <source>Formations</source>
        <translation>Courses</translation>
    </message>
    <message>
        <source>À l&apos;unité</source>
        <translation>Single videos</translation>
    </message>
    <message>
        <source>Jamais vus</source>
        <translation>Never watched</translation>
    </message>
    <message>
        <source>Commencés</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>Terminés</source>
        <translation>Finished</translation>
    </message>
    <message>
        <source>Par date</source>
        <translation>By date</translation>
    </message>
    <message>
        <source> Désabonner</source>
        <translation> Unsubscribe</translation>
    </message>
    <message>
        <source>Ouvrir une vidéo</source>
        <translation>Open a video</translation>
    </message>
    <message>
        <source>Vidéo Zelvane</source>
        <translation>Zelvane video</translation>
    </message>
</context>
<context>
    <name>ZMVPageSoftwares</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Toutes mes vidéos</source>
        <translation>All my videos</translation>
    </message>
</context>
</TS>
