<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>UIHasToUpdateDialog</name>
    <message>
        <source>Une nouvelle version du PlayerMivo a éte téléchargée.</source>
        <translation>A new version of PlayerMivo has been downloaded.</translation>
    </message>
    <message>
        <source>Souhaitez-vous l&apos;installer maintenant ?</source>
        <translation>Would you like to install it now?</translation>
    </message>
    <message>
        <source>Important : L&apos;installation nécessite le redémarrage du player.</source>
        <translation>Important: the installation restarts the player.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Assurez-vous d&apos;avoir terminé toutes vos tâches avant de procéder son installation.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Make sure you have finished all your tasks before you install it.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Installer la mise à jour</source>
        <translation>Install the update</translation>
    </message>
</context>
<context>
    <name>UINewUpdateDialog</name>
    <message>
        <source>Une nouvelle version du PlayerMivo est disponible !</source>
        <translation>A new version of PlayerMivo is available!</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Télécharger la mise à jour</source>
        <translation>Download the update</translation>
    </message>
</context>
<context>
    <name>UISuccessSavedConfig</name>
    <message>
        <source>CONFIGURATION ENREGISTRÉE</source>
        <translation>SETTINGS SAVED</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;La nouvelle configuration a bien été appliquée dans les réglages du PlayerMivo.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;The new settings have been applied to PlayerMivo.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>ZMVPageConfiguration</name>
    <message>
        <source>Configuration du player</source>
        <translation>Player settings</translation>
    </message>
    <message>
        <source>Mes vidéos</source>
        <translation>My videos</translation>
    </message>
    <message>
        <source>Emplacement :</source>
        <translation>Location:</translation>
    </message>
    <message>
        <source>Parcourir...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>Se souvenir de mon mot de passe</source>
        <translation>Remember my password</translation>
    </message>
    <message>
        <source>Important : En cochant cette case, quiconque utilisant le player sur cet ordinateur aura la possiblité d&apos;acheter des vidéos ou de les supprimer depuis votre compte.</source>
        <translation>Important: with this box checked, anyone who uses the player on this computer can buy videos or remove them from your account.</translation>
    </message>
    <message>
        <source>Paramètres de proxy</source>
        <translation>Proxy settings</translation>
    </message>
    <message>
        <source>Activer le proxy</source>
        <translation>Use a proxy</translation>
    </message>
    <message>
        <source>Activer l&apos;authentification</source>
        <translation>Use authentication</translation>
    </message>
    <message>
        <source>Appliquer</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Activer les notifications</source>
        <translation>Show notifications</translation>
    </message>
    <message>
        <source>Notifications :</source>
        <translation>Notifications:</translation>
    </message>
    <message>
        <source>Growl</source>
        <translation>Growl</translation>
    </message>
    <message>
        <source>Intégrées</source>
        <translation>Built-in</translation>
    </message>
    <message>
        <source>Position :</source>
        <translation>Position:</translation>
    </message>
    <message>
        <source>Haut à droite</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>Haut au centre</source>
        <translation>Top centre</translation>
    </message>
    <message>
        <source>Haut à gauche</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>Bas à droite</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>Bas au centre</source>
        <translation>Bottom centre</translation>
    </message>
    <message>
        <source>Bas à gauche</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>Tester</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Notifications actives :</source>
        <translation>Active notifications:</translation>
    </message>
    <message>
        <source>Téléchargement d&apos;une vidéo terminé</source>
        <translation>Video download finished</translation>
    </message>
    <message>
        <source>Téléchargement d&apos;une mise à jour terminé</source>
        <translation>Update download finished</translation>
    </message>
    <message>
        <source>Importation</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Importer des vidéos</source>
        <translation>Import videos</translation>
    </message>
    <message>
        <source>Utilisez cet assistant pour réindexer tous les mivos en votre possession.</source>
        <translation>Use this assistant to index again all the mivos you own.</translation>
    </message>
    <message>
        <source>Langue de l&apos;interface</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <source>Utilisez ce champs si vous souhaitez modifier la langue d&apos;interface du PlayerMivo.</source>
        <translation>Use this box to change the interface language of PlayerMivo.</translation>
    </message>
    <message>
        <source>Mises à jour</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>Installer</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>Vérifier maintenant</source>
        <translation>Check now</translation>
    </message>
    <message>
        <source>Version actuelle : </source>
        <translation>Current version: </translation>
    </message>
    <message>
        <source>Recherche...</source>
        <translation>Searching...</translation>
    </message>
    <message>
        <source>Emplacement des vidéos</source>
        <translation>Video location</translation>
    </message>
    <message>
        <source>Test de notification</source>
        <translation>Test notification</translation>
    </message>
    <message>
        <source>Veuillez vous reconnecter afin de prendre en compte la modification de langue !</source>
        <translation>Please sign in again for the new language to take effect!</translation>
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
        <source>Une mise à jour est prête à être installée.</source>
        <translation>An update is ready to be installed.</translation>
    </message>
    <message>
        <source>Recherche d&apos;une mise à jour...</source>
        <translation>Looking for an update...</translation>
    </message>
    <message>
        <source>Aucune mise à jour disponible.</source>
        <translation>No update available.</translation>
    </message>
    <message>
        <source>Vérification impossible : vous n&apos;êtes pas connecté(e) à Internet.</source>
        <translation>Cannot check: you are not connected to the Internet.</translation>
    </message>
    <message>
        <source>Une mise à jour est disponible !</source>
        <translation>An update is available!</translation>
    </message>
    <message>
        <source>PlayerMivo %0 - %1 - %2</source>
        <translation>PlayerMivo %0 - %1 - %2</translation>
    </message>
    <message>
        <source>dd/MM/yyyy</source>
        <translation>dd/MM/yyyy</translation>
    </message>
    <message>
        <source>Téléchargement en cours...</source>
        <translation>Downloading...</translation>
    </message>
    <message>
        <source>Téléchargement de la mise à jour échoué.</source>
        <translation>The update download failed.</translation>
    </message>
    <message>
        <source>Téléchargement terminé.</source>
        <translation>Download finished.</translation>
    </message>
    <message>
        <source>Mise à jour téléchargée</source>
        <translation>Update downloaded</translation>
    </message>
    <message>
        <source>Vous pouvez procéder à l&apos;installation</source>
        <translation>You can now install it</translation>
    </message>
</context>
</TS>
