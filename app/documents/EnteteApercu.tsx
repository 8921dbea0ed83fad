// Top bar of the document viewers: back, the document's title, close. Both buttons ask
// the dialog to close (or to close its open menu first).
import { Bouton } from '../commun/ui/Bouton';

export function EnteteApercu({ titre, onFermer }: { titre: string; onFermer: () => void }) {
  return (
    <div className="v-apercu__haut">
      <Bouton variante="discret" icone="chevron-gauche" etiquette="Retour à l'écran précédent" onClick={onFermer}>
        Retour
      </Bouton>
      <h2 title={titre}>{titre}</h2>
      <Bouton variante="discret" icone="fermer" etiquette="Fermer le visualiseur documentaire" onClick={onFermer}>
        Fermer
      </Bouton>
    </div>
  );
}
