<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>ZMVVideoImportDialog</name>
    <message>
        <source>PlayerMivo</source>
        <translation>PlayerMivo</translation>
    </message>
    <message>
        <source>Bienvenue dans l&apos;assitant d&apos;importation de votre bibliothèque !</source>
        <translation>Welcome to the library import assistant!</translation>
    </message>
    <message>
        <source>C&apos;est la première fois que vous lancez le nouveau PlayerMivo et il est conseillé de</source>
        <translation>This is the first time you start the new PlayerMivo, and we recommend that you</translation>
    </message>
    <message>
        <source>lancer l&apos;importation de vos vidéos déjà téléchargées afin d eretrouver l&apos;ensemble de</source>
        <translation>import the videos you have already downloaded, so as to find all of</translation>
    </message>
    <message>
        <source>votre bibliothèque existante.</source>
        <translation>your existing library.</translation>
    </message>
    <message>
        <source>Souhaitez-vous lancer le processus d&apos;importation de vos vidéos ?</source>
        <translation>Would you like to start importing your videos?</translation>
    </message>
    <message>
        <source>L&apos;opération peut prendre plusieurs minutes avant de se terminer.</source>
        <translation>The operation may take several minutes to complete.</translation>
    </message>
    <message>
        <source>Emplacement de votre bibliothèque vidéo :</source>
        <translation>Location of your video library:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Espace de disque nécessaire :</source>
        <translation>Disk space needed:</translation>
    </message>
    <message>
        <source>Calcul en cours...</source>
        <translation>Calculating...</translation>
    </message>
    <message>
        <source>Prévoyez un espace de disque suffisant avant de lancer l&apos;importation !</source>
        <translation>Make sure there is enough disk space before starting the import!</translation>
    </message>
    <message>
        <source>NON MERCI</source>
        <translation>NO THANKS</translation>
    </message>
    <message>
        <source>LANCER L&apos;IMPORTATION</source>
        <translation>START THE IMPORT</translation>
    </message>
    <message>
        <source>© Mivo - Tous droits réservés</source>
        <translation>© Mivo - All rights reserved</translation>
    </message>
    <message>
        <source>Octets</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>Ko</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>Mo</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>Go</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>Emplacement des vidéos</source>
        <translation>Video location</translation>
    </message>
    <message>
        <source>ANNULER</source>
        <translation>CANCEL</translation>
    </message>
    <message>
        <source>VEUILLEZ PATIENTER</source>
        <translation>PLEASE WAIT</translation>
    </message>
</context>
<context>
    <name>ZMVVideoImporter</name>
    <message>
        <source>PlayerMivo</source>
        <translation>PlayerMivo</translation>
    </message>
    <message>
        <source>BIENVENUE DANS L&apos;ASSISTANT D&apos;IMPORTATION DES VIDÉOS !</source>
        <translation>WELCOME TO THE VIDEO IMPORT ASSISTANT!</translation>
    </message>
    <message>
        <source>Emplacement de recherche des vidéos :</source>
        <translation>Where to search for videos:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Copier les vidéos trouvées dans mon dossier personnel</source>
        <translation>Copy the videos found into my personal folder</translation>
    </message>
    <message>
        <source>Le processus de recherche peut prendre plusieurs minutes à s&apos;éxecuter.</source>
        <translation>The search may take several minutes to run.</translation>
    </message>
    <message>
        <source>ANNULER</source>
        <translation>CANCEL</translation>
    </message>
    <message>
        <source>RECHERCHER DES MIVOS</source>
        <translation>SEARCH FOR MIVOS</translation>
    </message>
    <message>
        <source>© Mivo - Tous droits réservés</source>
        <translation>© Mivo - All rights reserved</translation>
    </message>
    <message>
        <source>Emplacement de recherche</source>
        <translation>Search location</translation>
    </message>
    <message>
        <source>ARRÊTER LA RECHERCHE</source>
        <translation>STOP THE SEARCH</translation>
    </message>
    <message>
        <source>RECHERCHE EN COURS...</source>
        <translation>SEARCHING...</translation>
    </message>
    <message>
        <source>Recherche en cours, veuillez patienter...</source>
        <translation>Searching, please wait...</translation>
    </message>
    <message>
        <source>Nombre de vidéos importées :</source>
        <translation>Number of videos imported:</translation>
    </message>
    <message>
        <source>RECHERCHE TERMINÉE</source>
        <translation>SEARCH FINISHED</translation>
    </message>
    <message>
        <source>FERMER</source>
        <translation>CLOSE</translation>
    </message>
    <message>
        <source>Recherche terminée.</source>
        <translation>Search finished.</translation>
    </message>
</context>
</TS>
