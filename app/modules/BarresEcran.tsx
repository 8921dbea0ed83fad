// The two bars of the module screen: the information bar of every view, and the context
// bar that replaces the module header in the form and the sheet.
import { Bouton } from '../commun/ui/Bouton';
import { insecables } from '../donnees/format';

/** One polite live region that stays in place, so every new message is announced. */
export function BarreInfo({ message, fermer }: { message: string | null; fermer: () => void }) {
  return (
    <div className={message !== null ? 'm-info' : 'm-info m-info--vide'} role="status" aria-live="polite">
      {message !== null && (
        <>
          {/* An amount in the message never breaks across lines. */}
          <span>{insecables(message)}</span>
          <Bouton variante="discret" etiquette="Fermer le message" onClick={fermer}>
            Fermer
          </Bouton>
        </>
      )}
    </div>
  );
}

/** "Retour", the title, and an end button ("Annuler", "Fermer") that leaves the same way. */
export function BarreContexte({ titre, fin, quitter }: { titre: string; fin: string; quitter: () => void }) {
  return (
    <div className="m-barre-ctx">
      <Bouton variante="discret" icone="chevron-gauche" onClick={quitter}>
        Retour
      </Bouton>
      <h2 className="m-barre-ctx__titre">{titre}</h2>
      <Bouton variante="discret" onClick={quitter}>
        {fin}
      </Bouton>
    </div>
  );
}
