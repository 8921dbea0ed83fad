// The learner's name as certificates print it: asked once per account, before the first
// evaluation or title, and changeable from the training screen.
import { useEffect, useState } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { Champ } from '../commun/ui/Champ';
import { Dialogue } from '../commun/ui/Dialogue';
import { LONGUEUR_NOM_APPRENANT } from './progression';

export const TITRE_NOM_APPRENANT = 'Votre nom sur les certificats';
export const MESSAGE_NOM_VIDE = "Saisissez votre nom tel qu'il doit figurer sur vos certificats.";

interface Props {
  /** The name shown at first: the chosen one, else the account's full name. */
  initial: string;
  /** Something waits for the name (an evaluation, a certificate). */
  avecSuite: boolean;
  onValider: (nom: string) => Promise<void>;
  onFermer: () => void;
  signalerRetour: (fermer: () => void) => () => void;
}

export function DialogueApprenant({ initial, avecSuite, onValider, onFermer, signalerRetour }: Props) {
  const [nom, setNom] = useState(initial);
  const [erreur, setErreur] = useState('');
  const [enCours, setEnCours] = useState(false);

  useEffect(() => signalerRetour(onFermer), [signalerRetour, onFermer]);

  const valider = async () => {
    if (!nom.trim()) {
      setErreur(MESSAGE_NOM_VIDE);
      return;
    }
    setEnCours(true);
    try {
      await onValider(nom);
    } catch (e) {
      setErreur(`Enregistrement du nom impossible : ${e instanceof Error ? e.message : String(e)}`);
      setEnCours(false);
    }
  };

  return (
    <Dialogue ouvert nom={TITRE_NOM_APPRENANT} titre={TITRE_NOM_APPRENANT} onFermer={onFermer} largeur={520}>
      <form
        className="f-apprenant"
        onSubmit={(e) => {
          e.preventDefault();
          void valider();
        }}
      >
        <p>
          Ce nom est imprimé sur vos certificats et votre diplôme, et vos résultats sont enregistrés à ce nom.
          Vérifiez-le avant de commencer.
        </p>
        <Champ libelle="Nom et prénom de l'apprenant *">
          {(id) => (
            <input
              id={id}
              className="v-saisie"
              autoFocus
              autoComplete="name"
              maxLength={LONGUEUR_NOM_APPRENANT}
              value={nom}
              onChange={(e) => {
                setErreur('');
                setNom(e.target.value);
              }}
            />
          )}
        </Champ>
        {erreur && (
          <p className="v-message v-message--erreur" role="alert">
            {erreur}
          </p>
        )}
        <div className="f-apprenant__actions">
          <Bouton type="button" onClick={onFermer}>
            Annuler
          </Bouton>
          <Bouton type="submit" variante="primaire" disabled={enCours}>
            {avecSuite ? 'Enregistrer et continuer' : 'Enregistrer le nom'}
          </Bouton>
        </div>
      </form>
    </Dialogue>
  );
}
