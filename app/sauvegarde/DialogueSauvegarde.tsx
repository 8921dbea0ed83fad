// The one dialog of both backup actions: it asks for the passphrase, then exports or
// restores while showing how far the work is.
import { useEffect, useId, useState } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { Dialogue } from '../commun/ui/Dialogue';
import { useCoquille } from '../coquille/contexte';
import { enregistrerOctets } from '../documents/operations';
import { hotePresent } from '../natif/pont';
import { LONGUEUR_MIN_PHRASE } from './chiffrement';
import { ITERATIONS_DEFAUT, nomFichierSauvegarde } from './enveloppe';
import { lireIdentite } from '../donnees/identite';
import { MSG_DISQUE_PLEIN, estDisquePlein } from '../donnees/disque';
import { ecrireFichierSauvegarde, nomCopieSecurite, type FichierSauvegarde } from './fichiers';
import { lireReglagesSauvegarde } from './reglages';
import {
  SauvegardeRefusee,
  apercuCharge,
  controlerCharge,
  dateHeureFr,
  restaurerSauvegarde,
  texteCharge,
  type ApercuCharge,
} from './sauvegarde';
import { executer } from './travail';

export type ModeSauvegarde = 'export' | 'import';

export const MSG_PHRASE_TROP_COURTE = 'La phrase secrète doit contenir au moins 6 caractères.';
export const MSG_RESTAURATION_IMPOSSIBLE = 'Phrase secrète incorrecte ou fichier de sauvegarde invalide.';
const MSG_CHIFFREMENT_ABSENT =
  'Chiffrement indisponible dans cette fenêtre : ouvrez l’application depuis son programme sur cet ordinateur.';

interface Props {
  mode: ModeSauvegarde;
  /** The chosen file, in import mode. */
  fichier: Blob | null;
  /** Closes the dialog; `message` goes to the settings status line. */
  fermer: (message?: string) => void;
}

const texteErreur = (e: unknown) => (e instanceof Error ? e.message : '');

export function DialogueSauvegarde({ mode, fichier, fermer }: Props) {
  const c = useCoquille();
  const { signalerSurcouche, recompter, definirIdentite } = c;
  const [phrase, setPhrase] = useState('');
  const [erreur, setErreur] = useState('');
  const [etape, setEtape] = useState<string | null>(null);
  const [confirmation, setConfirmation] = useState<{ charge: unknown; apercu: ApercuCharge } | null>(null);
  const idPhrase = useId();
  const occupe = etape !== null;

  // The back action closes it, except while the work runs (it could not be undone half-way).
  useEffect(
    () => signalerSurcouche('sauvegarde', () => (occupe ? undefined : fermer())),
    [signalerSurcouche, occupe, fermer],
  );

  const exporter = async () => {
    setEtape('Lecture des fiches…');
    let octets: Uint8Array;
    let base64: string | undefined;
    try {
      const texte = await texteCharge(c.identite, new Date(), (fait, total) =>
        setEtape(`Lecture des fiches : ${fait} / ${total}`),
      );
      setEtape('Chiffrement AES-256-GCM en cours…');
      const r = await executer({
        type: 'chiffrer',
        texte,
        phrase,
        iterations: ITERATIONS_DEFAUT,
        base64: hotePresent(),
      });
      if (!r.ok) throw new Error(r.message);
      if (r.type !== 'chiffrer') throw new Error('');
      octets = r.octets;
      base64 = r.base64;
    } catch (e) {
      setEtape(null);
      setErreur(texteErreur(e) || 'Échec de la sauvegarde.');
      return;
    }
    setEtape('Enregistrement du fichier…');
    const enregistre = await enregistrerOctets(nomFichierSauvegarde(Date.now()), 'application/json', {
      octets,
      base64,
    });
    setEtape(null);
    fermer(enregistre.ok ? `Sauvegarde chiffrée AES-256-GCM créée. ${enregistre.message}` : enregistre.message);
  };

  // First step of a restore: decrypt and check the whole file, then show what it holds.
  const dechiffrer = async () => {
    if (!fichier) return;
    setEtape('Déchiffrement en cours…');
    try {
      const r = await executer({ type: 'dechiffrer', fichier, phrase });
      if (!r.ok || r.type !== 'dechiffrer') throw new Error(r.ok ? '' : r.message);
      const charge: unknown = JSON.parse(r.texte);
      if (!charge || typeof charge !== 'object' || Array.isArray(charge)) throw new Error('');
      controlerCharge(charge as Record<string, unknown>);
      setEtape(null);
      setConfirmation({ charge, apercu: apercuCharge(charge) });
    } catch (e) {
      setEtape(null);
      // A record the check refused is named; anything else reads as a wrong passphrase or file.
      setErreur(e instanceof SauvegardeRefusee ? e.message : MSG_RESTAURATION_IMPOSSIBLE);
    }
  };

  // Second step, once confirmed: the current data kept as an encrypted file first, then
  // the restore. Without the copy nothing is replaced.
  const remplacer = async () => {
    if (!confirmation) return;
    setErreur('');
    setEtape('Copie de sécurité de vos données actuelles…');
    let copie: FichierSauvegarde;
    try {
      const texte = await texteCharge(await lireIdentite(), new Date(), (fait, total) =>
        setEtape(`Copie de sécurité : ${fait} / ${total}`),
      );
      setEtape('Chiffrement de la copie de sécurité…');
      const r = await executer({
        type: 'chiffrer',
        texte,
        phrase,
        iterations: ITERATIONS_DEFAUT,
        base64: hotePresent(),
      });
      if (!r.ok || r.type !== 'chiffrer') throw new Error(r.ok ? '' : r.message);
      copie = await ecrireFichierSauvegarde(
        nomCopieSecurite(Date.now()),
        { octets: r.octets, base64: r.base64 },
        { dossier: lireReglagesSauvegarde().dossier },
      );
    } catch (e) {
      copie = { ok: false, message: texteErreur(e) || 'Échec du chiffrement.' };
    }
    if (!copie.ok) {
      setEtape(null);
      setErreur(
        copie.plein ? MSG_DISQUE_PLEIN : `Copie de sécurité impossible (${copie.message}) : rien n'a été remplacé.`,
      );
      return;
    }
    try {
      const resultat = await restaurerSauvegarde(confirmation.charge, c.utilisateur || 'proprietaire', (fait, total) =>
        setEtape(`Restauration des fiches : ${fait} / ${total}`),
      );
      if (resultat.structure) definirIdentite(resultat.structure);
      await recompter();
      setEtape(null);
      fermer(
        `Sauvegarde restaurée : ${resultat.tablesRestaurees} module(s), ${resultat.lignesRestaurees} fiche(s). ` +
          `Vos données d'avant la restauration sont gardées chiffrées (même phrase secrète) ` +
          (hotePresent() ? `dans : ${copie.chemin}` : `dans le fichier téléchargé « ${copie.chemin} ».`),
      );
    } catch (e) {
      setEtape(null);
      setErreur(
        estDisquePlein(e) ? MSG_DISQUE_PLEIN : e instanceof SauvegardeRefusee ? e.message : MSG_RESTAURATION_IMPOSSIBLE,
      );
    }
  };

  const confirmer = () => {
    if (occupe) return;
    if (phrase.length < LONGUEUR_MIN_PHRASE) {
      setErreur(MSG_PHRASE_TROP_COURTE);
      return;
    }
    if (!globalThis.crypto?.subtle) {
      setErreur(MSG_CHIFFREMENT_ABSENT);
      return;
    }
    setErreur('');
    void (mode === 'export' ? exporter() : confirmation ? remplacer() : dechiffrer());
  };

  return (
    <Dialogue
      ouvert
      nom="Sauvegarde chiffrée AES-256-GCM"
      titre={mode === 'export' ? 'Exporter une sauvegarde chiffrée' : 'Restaurer une sauvegarde chiffrée'}
      onFermer={() => {
        if (!occupe) fermer();
      }}
      actions={
        <>
          <Bouton disabled={occupe} onClick={() => fermer()}>
            Annuler
          </Bouton>
          <Bouton variante={confirmation ? 'danger' : 'primaire'} disabled={occupe} onClick={confirmer}>
            {mode === 'export'
              ? 'Chiffrer et enregistrer'
              : confirmation
                ? 'Remplacer mes données'
                : 'Déchiffrer et restaurer'}
          </Bouton>
        </>
      }
    >
      {confirmation ? (
        <ConfirmationRestauration apercu={confirmation.apercu} />
      ) : (
        <p>Chiffrement local AES-256-GCM (PBKDF2 600 000 itérations). Conservez soigneusement cette phrase secrète.</p>
      )}
      <form
        hidden={confirmation !== null}
        className="v-champ"
        onSubmit={(e) => {
          e.preventDefault();
          confirmer();
        }}
      >
        <label className="v-champ__libelle" htmlFor={idPhrase}>
          Phrase secrète *
        </label>
        <input
          id={idPhrase}
          className="v-saisie"
          type="password"
          autoComplete={mode === 'export' ? 'new-password' : 'current-password'}
          placeholder="6 caractères minimum"
          value={phrase}
          disabled={occupe}
          autoFocus
          onChange={(e) => {
            setPhrase(e.target.value);
            setErreur('');
          }}
        />
      </form>
      {erreur && (
        <p className="v-message v-message--erreur" role="alert">
          {erreur}
        </p>
      )}
      {etape && (
        <p className="v-message v-message--info" role="status" aria-live="polite">
          {etape}
        </p>
      )}
    </Dialogue>
  );
}

function ConfirmationRestauration({ apercu }: { apercu: ApercuCharge }) {
  return (
    <div className="v-message v-message--info" role="alert">
      <p>
        <strong>Toutes vos fiches actuelles seront remplacées</strong> par celles de la sauvegarde
        {apercu.exporteLe ? ` du ${dateHeureFr(apercu.exporteLe)}` : ' (date inconnue)'}, y compris les ventes
        enregistrées depuis.
      </p>
      {apercu.modules.length ? (
        <ul>
          {apercu.modules.map((m) => (
            <li key={m.nom}>
              {m.nom} : {m.fiches} fiche(s)
            </li>
          ))}
        </ul>
      ) : (
        <p>Cette sauvegarde ne contient aucun module.</p>
      )}
      <p>
        Vos données actuelles seront d'abord gardées dans une copie de sécurité chiffrée avec la même phrase secrète,
        pour pouvoir revenir en arrière.
      </p>
    </div>
  );
}
