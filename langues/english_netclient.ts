<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>ZMVDownloader</name>
    <message>
        <source>Le serveur a répondu par le statut HTTP %1 au lieu du fichier.</source>
        <translation>The server answered with HTTP status %1 instead of the file.</translation>
    </message>
    <message>
        <source>Adresse non sécurisée : rien n'a été envoyé.</source>
        <translation>Insecure address: nothing was sent.</translation>
    </message>
    <message>
        <source>Erreur - %1 (dossier : %2)</source>
        <translation>Error - %1 (folder: %2)</translation>
    </message>
    <message>
        <source>espace disque insuffisant</source>
        <translation>not enough disk space</translation>
    </message>
    <message>
        <source>fichier trop volumineux pour ce disque</source>
        <translation>file too large for this disk</translation>
    </message>
    <message>
        <source>écriture non autorisée</source>
        <translation>writing not allowed</translation>
    </message>
    <message>
        <source>disque en lecture seule</source>
        <translation>read-only disk</translation>
    </message>
    <message>
        <source>un fichier occupe la place du dossier</source>
        <translation>a file stands in place of the folder</translation>
    </message>
    <message>
        <source>un dossier occupe la place du fichier</source>
        <translation>a folder stands in place of the file</translation>
    </message>
    <message>
        <source>dossier introuvable</source>
        <translation>folder not found</translation>
    </message>
    <message>
        <source>nom de fichier trop long</source>
        <translation>file name too long</translation>
    </message>
    <message>
        <source>erreur d&apos;accès au disque</source>
        <translation>disk access error</translation>
    </message>
    <message>
        <source>trop de fichiers ouverts</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>écriture impossible (code %1)</source>
        <translation>cannot write (code %1)</translation>
    </message>
</context>
<context>
    <name>ZMVHTTPRequest</name>
    <message>
        <source>Connexion non sécurisée : le service n'est joint qu'en https.</source>
        <translation>Insecure connection: the service is only reached over https.</translation>
    </message>
</context>
</TS>
