// Audit journal screen: the newest entries, the full-chain check and the A4 document.
import { useEffect, useRef, useState } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { lireJournalRecent, verifierJournal, type EntreeJournal } from '../donnees/journal';
import { actionImprimer } from '../documents/actions';
import {
  NOMBRE_ENTREES_JOURNAL,
  documentJournal,
  horodatageAffiche,
  messageVerification,
  nomFichierJournal,
} from '../documents/journalDocument';
import { ouvrirApercu } from '../documents/visionneuse';
import '../documents/documents.css';
import { useCoquille } from '../coquille/contexte';

// The last check's verdict stays on screen until the next check, across visits. An intact
// chain reads as an all-clear; anything else (a tampered entry, a check that could not run)
// is an alarm, announced at once.
interface Verdict {
  texte: string;
  intact: boolean;
}
let derniereVerification: Verdict = { texte: '', intact: true };

function BoutonEmpreinte({ empreinte }: { empreinte: string }) {
  const [copie, setCopie] = useState(false);
  const minuterie = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (minuterie.current) clearTimeout(minuterie.current);
    },
    [],
  );
  const copier = async () => {
    const presse = typeof navigator !== 'undefined' ? navigator.clipboard : undefined;
    if (!presse?.writeText) return;
    try {
      await presse.writeText(empreinte);
    } catch {
      return;
    }
    setCopie(true);
    if (minuterie.current) clearTimeout(minuterie.current);
    minuterie.current = setTimeout(() => setCopie(false), 1800);
  };
  return (
    <button
      type="button"
      className="v-journal__empreinte"
      title={`Copier l'empreinte intégrale : ${empreinte}`}
      onClick={copier}
    >
      {copie ? 'Copié' : empreinte.slice(0, 10)}
    </button>
  );
}

export function EcranJournal() {
  const c = useCoquille();
  const [entrees, setEntrees] = useState<EntreeJournal[] | null>(null);
  const [erreur, setErreur] = useState('');
  const [verification, setVerification] = useState(derniereVerification);
  const [enCours, setEnCours] = useState(false);
  const [info, setInfo] = useState('');

  useEffect(() => {
    let actif = true;
    lireJournalRecent(NOMBRE_ENTREES_JOURNAL).then(
      (e) => {
        if (actif) setEntrees(e);
      },
      (e) => {
        if (actif) {
          setEntrees([]);
          setErreur(`Lecture du journal impossible : ${e instanceof Error ? e.message : String(e)}`);
        }
      },
    );
    return () => {
      actif = false;
    };
  }, []);

  const verifier = async () => {
    setEnCours(true);
    try {
      const r = await verifierJournal();
      derniereVerification = { texte: messageVerification(r), intact: r.intact };
    } catch (e) {
      derniereVerification = {
        texte: `Vérification impossible : ${e instanceof Error ? e.message : String(e)}`,
        intact: false,
      };
    } finally {
      setEnCours(false);
    }
    setVerification(derniereVerification);
  };

  const liste = entrees ?? [];
  const vide = liste.length === 0;
  const apercu = () =>
    ouvrirApercu({
      typeDocument: 'liste',
      orientation: 'landscape',
      memoriser: false,
      construire: (o) => documentJournal(liste, c.identite, verification.texte, o),
      nomFichierPdf: nomFichierJournal,
      nomFichierPartage: nomFichierJournal,
      coquille: c,
    });
  const imprimer = async () => {
    setInfo('');
    setInfo(await actionImprimer(documentJournal(liste, c.identite, verification.texte, 'landscape')));
  };

  return (
    <section className="v-journal" aria-label="Journal d'audit SHA-256">
      <div className="v-rangee" style={{ justifyContent: 'space-between', marginBottom: 12 }}>
        <h2>Journal d'audit SHA-256</h2>
        <div className="v-rangee">
          <Bouton icone="document" disabled={vide} onClick={apercu}>
            Aperçu &amp; PDF A4
          </Bouton>
          <Bouton icone="imprimer" disabled={vide} onClick={imprimer}>
            Imprimer
          </Bouton>
          <Bouton variante="primaire" icone="journal" disabled={enCours} onClick={verifier}>
            Vérifier l'intégrité SHA-256
          </Bouton>
        </div>
      </div>
      {verification.texte &&
        (verification.intact ? (
          <p className="v-message v-message--succes" role="status" style={{ marginBottom: 10 }}>
            {verification.texte}
          </p>
        ) : (
          <p className="v-message v-message--erreur" role="alert" style={{ marginBottom: 10 }}>
            {verification.texte}
          </p>
        ))}
      {info && (
        <p className="v-message v-message--info" role="status" style={{ marginBottom: 10 }}>
          {info}
        </p>
      )}
      {erreur && (
        <p className="v-message v-message--erreur" role="alert" style={{ marginBottom: 10 }}>
          {erreur}
        </p>
      )}
      {entrees === null ? (
        <p className="v-doux">Chargement…</p>
      ) : vide ? (
        <p className="v-doux">Aucune entrée dans le journal.</p>
      ) : (
        <div className="v-journal__table">
          <table>
            <thead>
              <tr>
                <th>Horodatage UTC</th>
                <th>Utilisateur</th>
                <th>Action</th>
                <th>Cible</th>
                <th style={{ textAlign: 'center' }}>Empreinte</th>
              </tr>
            </thead>
            <tbody>
              {liste.map((e) => (
                <tr key={e.id}>
                  <td>{horodatageAffiche(e.horodatage)}</td>
                  <td>{e.utilisateur}</td>
                  <td>{e.action}</td>
                  <td className="v-journal__cible">{e.cible}</td>
                  <td style={{ textAlign: 'center' }}>
                    <BoutonEmpreinte empreinte={e.hash_courant} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}
