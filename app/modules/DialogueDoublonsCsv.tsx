// The question asked before importing a file whose lines mostly equal existing records:
// importing the same file twice would double every record.
import { Bouton } from '../commun/ui/Bouton';
import { Dialogue } from '../commun/ui/Dialogue';
import { messageDoublons, type ConfirmationCsv } from './useCsvModule';

export function DialogueDoublonsCsv({ confirmation }: { confirmation: ConfirmationCsv | null }) {
  if (!confirmation) return null;
  return (
    <Dialogue
      ouvert
      nom="Import CSV déjà fait ?"
      titre="Ce fichier a-t-il déjà été importé ?"
      onFermer={() => confirmation.repondre(false)}
      actions={
        <>
          <Bouton onClick={() => confirmation.repondre(true)}>Importer quand même</Bouton>
          <Bouton variante="primaire" autoFocus onClick={() => confirmation.repondre(false)}>
            Annuler l'import
          </Bouton>
        </>
      }
    >
      <p>{messageDoublons(confirmation.doublons, confirmation.total)}</p>
    </Dialogue>
  );
}
