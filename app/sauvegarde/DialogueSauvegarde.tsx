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
import { SauvegardeRefusee, restaurerSauvegarde, texteCharge } from './sauvegarde';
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

  const restaurer = async () => {
    if (!fichier) return;
    setEtape('Déchiffrement en cours…');
    try {
      const r = await executer({ type: 'dechiffrer', fichier, phrase });
      if (!r.ok || r.type !== 'dechiffrer') throw new Error(r.ok ? '' : r.message);
      const charge: unknown = JSON.parse(r.texte);
      const resultat = await restaurerSauvegarde(charge, c.utilisateur || 'proprietaire', (fait, total) =>
        setEtape(`Restauration des fiches : ${fait} / ${total}`),
      );
      if (resultat.structure) definirIdentite(resultat.structure);
      await recompter();
      setEtape(null);
      fermer(`Sauvegarde restaurée : ${resultat.tablesRestaurees} module(s), ${resultat.lignesRestaurees} fiche(s).`);
    } catch (e) {
      setEtape(null);
      // A record the check refused is named; anything else reads as a wrong passphrase or file.
      setErreur(e instanceof SauvegardeRefusee ? e.message : MSG_RESTAURATION_IMPOSSIBLE);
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
    void (mode === 'export' ? exporter() : restaurer());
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
          <Bouton variante="primaire" disabled={occupe} onClick={confirmer}>
            {mode === 'export' ? 'Chiffrer et enregistrer' : 'Déchiffrer et restaurer'}
          </Bouton>
        </>
      }
    >
      <p>Chiffrement local AES-256-GCM (PBKDF2 600 000 itérations). Conservez soigneusement cette phrase secrète.</p>
      <form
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
