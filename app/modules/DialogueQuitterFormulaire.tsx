// Asked when a form with unsaved changes is left: go on typing, give up, or save.
import { Bouton } from '../commun/ui/Bouton';
import { Dialogue } from '../commun/ui/Dialogue';

interface Props {
  ouvert: boolean;
  continuer: () => void;
  abandonner: () => void;
  enregistrer: () => void;
}

export function DialogueQuitterFormulaire({ ouvert, continuer, abandonner, enregistrer }: Props) {
  return (
    <Dialogue
      ouvert={ouvert}
      nom="Modifications non enregistrées"
      titre="Modifications non enregistrées"
      onFermer={continuer}
      actions={
        <>
          <Bouton onClick={continuer} autoFocus>
            Continuer la saisie
          </Bouton>
          <Bouton variante="danger" onClick={abandonner}>
            Abandonner
          </Bouton>
          <Bouton variante="primaire" onClick={enregistrer}>
            Enregistrer
          </Bouton>
        </>
      }
    >
      <p>
        Vous avez commencé à renseigner ce formulaire. Souhaitez-vous enregistrer avant de quitter ou abandonner vos
        modifications ?
      </p>
    </Dialogue>
  );
}
