// Confirmation of a deletion, in the page (never the platform's built-in box).
import { Bouton } from '../commun/ui/Bouton';
import { Dialogue } from '../commun/ui/Dialogue';
import type { DemandeSuppression } from './useSuppressionFiches';

interface Props {
  demande: DemandeSuppression | null;
  annuler: () => void;
  confirmer: () => void;
}

export function DialogueSuppression({ demande, annuler, confirmer }: Props) {
  return (
    <Dialogue
      ouvert={demande !== null}
      nom="Confirmer la suppression"
      titre="Confirmer la suppression"
      onFermer={annuler}
      actions={
        <>
          <Bouton onClick={annuler} autoFocus>
            Annuler
          </Bouton>
          <Bouton variante="danger" onClick={confirmer}>
            Confirmer la suppression
          </Bouton>
        </>
      }
    >
      <p>
        Voulez-vous supprimer définitivement <strong>{demande?.libelle}</strong> ? Cette opération est enregistrée dans
        le journal d'audit SHA-256.
      </p>
    </Dialogue>
  );
}
