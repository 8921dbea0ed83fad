// Sync packages on the team screen: export this device's tables and deletion markers,
// import another device's package and hand its conflicts to the dialog.
import { useRef, useState } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { cederLaMain } from '../commun/temps';
import { useCoquille } from '../coquille/contexte';
import { enregistrerOctets } from '../documents/operations';
import { definirResumeImport, useAnnonceSynchro } from './annonces';
import {
  MSG_PAQUET_TROP_GROS,
  TAILLE_MAX_PAQUET,
  construirePaquet,
  importerPaquet,
  messageEchecImport,
  messageImport,
  nomAppareil,
  nomFichierPaquet,
  textePaquet,
} from './paquet';
import './synchro.css';

export function CarteSynchro() {
  const { utilisateur, recompter, ajouterConflits, conflits, rouvrirConflits } = useCoquille();
  const [message, setMessage] = useAnnonceSynchro();
  const [enCours, setEnCours] = useState<string | null>(null);
  const choix = useRef<HTMLInputElement>(null);

  const exporter = async () => {
    setEnCours('Préparation du paquet…');
    try {
      const maintenant = new Date();
      const paquet = await construirePaquet(nomAppareil(), maintenant);
      const texte = await textePaquet(paquet);
      // Joining, encoding and handing over megabytes each take their own task.
      await cederLaMain();
      const octets = new TextEncoder().encode(texte);
      await cederLaMain();
      const r = await enregistrerOctets(nomFichierPaquet(maintenant.getTime()), 'application/json', { octets });
      setMessage(
        r.ok
          ? `Paquet de synchronisation exporté (incluant ${paquet.tombstones.length} suppression(s)). ${r.message}`
          : r.message,
      );
    } catch (e) {
      setMessage(`Export du paquet impossible : ${e instanceof Error ? e.message : String(e)}`);
    } finally {
      setEnCours(null);
    }
  };

  const importer = async (fichier: File) => {
    if (fichier.size > TAILLE_MAX_PAQUET) {
      setMessage(MSG_PAQUET_TROP_GROS);
      return;
    }
    setEnCours('Synchronisation en cours…');
    try {
      const r = await importerPaquet(await fichier.text(), utilisateur || 'proprietaire');
      await recompter();
      definirResumeImport(r.conflits.length > 0 ? messageImport(r) : null);
      ajouterConflits(r.conflits);
      setMessage(messageImport(r));
    } catch (e) {
      setMessage(messageEchecImport(e));
    } finally {
      setEnCours(null);
    }
  };

  return (
    <section className="v-carte s-carte" aria-labelledby="synchro-titre">
      <h2 id="synchro-titre">Synchronisation par paquet (.json)</h2>
      <p className="v-doux">
        Pour rapprocher les données de deux appareils sans réseau : exportez un paquet sur l'un, importez-le sur
        l'autre.
      </p>
      <div className="v-rangee">
        <Bouton disabled={enCours !== null} onClick={() => void exporter()}>
          Exporter paquet sync (.json)
        </Bouton>
        <Bouton disabled={enCours !== null} onClick={() => choix.current?.click()}>
          Importer paquet sync (.json)
        </Bouton>
        <input
          ref={choix}
          type="file"
          accept="application/json"
          hidden
          data-role="importer-paquet"
          onChange={(e) => {
            const f = e.currentTarget.files?.[0];
            // Reset so that the same file can be chosen again.
            e.currentTarget.value = '';
            if (f) void importer(f);
          }}
        />
      </div>
      {conflits.length > 0 && (
        <div className="v-message v-message--info s-carte__message s-carte__conflits" role="status">
          <span>{conflits.length} conflit(s) à arbitrer.</span>
          <Bouton variante="primaire" onClick={rouvrirConflits}>
            Arbitrer les conflits
          </Bouton>
        </div>
      )}
      {(enCours || message) && (
        <div className="v-message v-message--info s-carte__message" role="status" aria-live="polite">
          <span>{enCours ?? message}</span>
          {!enCours && (
            <Bouton variante="discret" etiquette="Fermer le message" onClick={() => setMessage(null)}>
              Fermer
            </Bouton>
          )}
        </div>
      )}
    </section>
  );
}
