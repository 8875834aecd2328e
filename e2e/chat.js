// Opens conversations through the sidebar's "新建" and answers their chat input once it is enabled.
import { By } from 'selenium-webdriver';

async function pressNew(p) {
  const newChat = await p.waitFor(By.xpath("//button[contains(., '新建')]"));
  await p.driver.executeScript('arguments[0].click();', newChat);
}

/** A new conversation in place of the one shown: its input, once the old rows are gone and it is enabled. */
export async function newConversationInput(p) {
  await pressNew(p);
  await p.driver.wait(async () => (await p.driver.findElements(By.css('[data-testid="message-row"]'))).length === 0, 10000);
  const input = await p.waitFor(By.css('textarea'));
  await p.driver.wait(() => input.isEnabled(), 10000);
  return input;
}

/** The first conversation: its input, once it is listed and enabled. */
export async function startNewChat(p) {
  await pressNew(p);
  await p.waitFor(By.xpath("//*[@data-testid='chat-item'][contains(., '新对话 1')]"));
  const input = await p.driver.findElement(By.css('textarea'));
  await p.driver.wait(() => input.isEnabled(), 5000);
  return input;
}
